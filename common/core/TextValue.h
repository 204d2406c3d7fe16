#pragma once

#include <QString>
#include <functional>

// Decimal text state of an instrument with the change rule every handler relies on:
// setting the text it already holds does nothing; a real change is stored first and then
// notified, so a handler may set the value again from inside its own notification.
class TextValue {
public:
    explicit TextValue(QString initial = {}) : text_(std::move(initial)) {}

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setNumber(long long n) { setText(QString::number(n)); }

    // The text read as a decimal integer (an optional leading minus, then digits); 0 for anything else.
    long long toInt() const { return decimalValue(text_); }
    static long long decimalValue(QStringView text);

    std::function<void()> onChange;

private:
    QString text_;
};
