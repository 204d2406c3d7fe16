#pragma once

#include "RtfWriter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

// Sequence files of 10 MiB, as the tests and the benchmark of large loads open them, and how long the
// event loop goes without running while one loads.
struct LargeSequence {
    const char* name;
    QByteArray content;   // the file
    qsizetype characters; // in the editor, a line break one
    qsizetype length;     // of the sequence, a line break two
};

inline constexpr qsizetype kTenMiB = qsizetype{10} << 20;

inline LargeSequence tenMiBOnOneLine() {
    return {"10 MiB on one line", QByteArray(kTenMiB, '1'), kTenMiB, kTenMiB};
}

inline LargeSequence tenMiBInShortLines() {
    QByteArray content;
    while (content.size() < kTenMiB)
        content += QByteArray(78, '0') + "\r\n";
    const qsizetype lines = content.size() / 80;
    return {"10 MiB in 80-column lines", content, lines * 79, content.size()};
}

inline LargeSequence tenMiBAsRtf() {
    QString text;
    while (text.size() < kTenMiB - 80)
        text += QString(79, u'1') + u'\n';
    text += QString(79, u'1');
    return {"10 MiB as RTF", vorlen::RtfWriter::write(text), text.size(), text.size() + text.count(u'\n')};
}

// The longest the event loop went without running from `work` until `done`, and the events waiting
// then: a 2 ms timer notes each time it gets through. None when `done` has not come by `timeout`.
inline std::optional<std::chrono::milliseconds> longestEventLoopGap(const std::function<void()>& work,
                                                                    const std::function<bool()>& done,
                                                                    std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start(2);
    work();
    const QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QCoreApplication::processEvents();
    return std::chrono::milliseconds(std::max(longest, clock.elapsed() - last));
}
