/*
 * Checks the help guides and the icons of the four instruments. One row per guide holds the
 * expected program name, port and headings; the parameterised test loads that guide through
 * guidePath and loadGuide and checks its layout line by line, then its text as a whole. A second
 * test compares the COM 1 and COM 2 guides of an instrument, and the last one loads toolbar and
 * application icons from the Qt resources. The tests keep no state between them, so their order
 * does not matter.
 */
#include "../../freqgen/Instrument.h"
#include "../../freqmeter/Instrument.h"
#include "../../periodgen/Instrument.h"
#include "../../seqgen/Instrument.h"
#include "HelpWindow.h"
#include "RowNames.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

struct Guide {
    const char* name;
    const InstrumentInfo* instrument;
    int port;
    const char* program;
    // The complete list in order of appearance: an extra, absent or moved heading in the guide
    // fails the comparison.
    std::vector<const char*> headings; // with their indentation
};

PRINT_ROW_BY_NAME(Guide)

std::vector<Guide> guides() {
    const std::vector<const char*> vorlen{"     INFORMACJE OGÓLNE",     "     WYMAGANIA PROGRAMU",
                                          "     NASTAWIANIE SEKWENCJI", "     PASEK PRZYCISKÓW",
                                          "     KLAWIATURA NUMERYCZNA", "     WYŚWIETLACZ",
                                          "     MOŻLIWOŚCI PROGRAMU"};
    // The second setting heading is indented by six spaces, not five. isHeading accepts it, as it
    // asks for at least five, and the comparison is made on untrimmed lines, so the exact
    // indentation counts.
    const std::vector<const char*> pulmark{"     INFORMACJE OGÓLNE",
                                           "     WYMAGANIA PROGRAMU",
                                           "     NASTAWIANIE CZĘSTOTLIWOŚCI",
                                           "      NASTAWIANIE WSPÓŁCZYNNIKA WYPEŁNIENIA",
                                           "     PASEK PRZYCISKÓW",
                                           "     KLAWIATURA NUMERYCZNA",
                                           "     UWAGA:"};
    const std::vector<const char*> lunnick{"     INFORMACJE OGÓLNE", "     WYMAGANIA PROGRAMU",
                                           "     NASTAWIANIE CZĘSTOTLIWOŚCI OKRESU", "     PASEK PRZYCISKÓW",
                                           "     KLAWIATURA NUMERYCZNA"};
    const std::vector<const char*> brenlo{"     INFORMACJE OGÓLNE", "     WYMAGANIA PROGRAMU",
                                          "     POMIAR CZĘSTOTLIWOŚCI", "     PASEK PRZYCISKÓW",
                                          "     UWAGA"};
    return {
        {"vorlen_com1", &vorlen::kInstrument, 1, "Vorlen", vorlen},
        {"vorlen_com2", &vorlen::kInstrument, 2, "Vorlen", vorlen},
        {"pulmark_com1", &pulmark::kInstrument, 1, "Pulmark", pulmark},
        {"pulmark_com2", &pulmark::kInstrument, 2, "Pulmark", pulmark},
        {"lunnick_com1", &lunnick::kInstrument, 1, "Lunnick", lunnick},
        {"brenlo_com1", &brenlo::kInstrument, 1, "Brenlo", brenlo},
        {"brenlo_com2", &brenlo::kInstrument, 2, "Brenlo", brenlo},
    };
}

// A heading is an indented line in capitals; body lines start at the margin or two spaces in.
bool isHeading(const QString& line) {
    // toUpper leaves digits and punctuation alone, so an indented line without any letters would
    // count as a heading too.
    const QString text = line.trimmed();
    return line.startsWith(QLatin1String("     ")) && !text.isEmpty() && text == text.toUpper();
}

class Guides : public testing::TestWithParam<Guide> {};

TEST_P(Guides, ReadAsTheHelpWindowShowsThem) {
    const Guide& g = GetParam();
    const QStringList lines = loadGuide(guidePath(*g.instrument, g.port));
    // Stops the test here if the guide is too short, since first() must not be called on an empty
    // list.
    ASSERT_GT(lines.size(), 10);
    EXPECT_TRUE(lines.first().isEmpty()) << "a guide starts with an empty line";

    std::vector<std::string> headings;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // QString counts UTF-16 units, so a Polish letter such as Ó takes one of the 52 places,
        // not the two bytes it has in UTF-8.
        EXPECT_LE(line.size(), 52) << "line " << i + 1 << ": " << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\t'))) << "line " << i + 1;
        if (!isHeading(line))
            continue;
        headings.push_back(line.toStdString());
        // Outside the list, value() returns the "x", which is not empty. A heading on the very
        // first or last line therefore fails the check instead of reading out of range.
        EXPECT_TRUE(lines.value(i - 1, QStringLiteral("x")).isEmpty())
            << "no empty line before " << headings.back();
        EXPECT_TRUE(lines.value(i + 1, QStringLiteral("x")).isEmpty())
            << "no empty line after " << headings.back();
    }
    EXPECT_EQ(headings, std::vector<std::string>(g.headings.begin(), g.headings.end()));

    const QString text = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QLatin1String(g.program)));
    const QString port = QStringLiteral("COM %1").arg(g.port);
    // 3 - port swaps the two ports, 1 to 2 and 2 to 1; it works for no other numbers.
    const QString otherPort = QStringLiteral("COM %1").arg(3 - g.port);
    EXPECT_TRUE(text.contains(port));
    EXPECT_FALSE(text.contains(otherPort));
    EXPECT_FALSE(text.contains(QStringLiteral("COM%1").arg(3 - g.port)));
}

INSTANTIATE_TEST_SUITE_P(AllDeliverables, Guides, testing::ValuesIn(guides()), RowName());

TEST(Guides, TheTwoBuildsOfAnInstrumentDifferOnlyInThePort) {
    // Lunnick is left out because guides() has a COM 1 row alone for it.
    for (const InstrumentInfo* i : {&vorlen::kInstrument, &pulmark::kInstrument, &brenlo::kInstrument}) {
        QString com1 = loadGuide(guidePath(*i, 1)).join(QLatin1Char('\n'));
        const QString com2 = loadGuide(guidePath(*i, 2)).join(QLatin1Char('\n'));
        // Must come before the replacement below. Without it, two identical COM 2 texts would
        // pass, as there would be nothing to replace.
        EXPECT_NE(com1, com2);
        EXPECT_EQ(com1.replace(QLatin1String("COM 1"), QLatin1String("COM 2")).toStdString(),
                  com2.toStdString());
    }
}

TEST(Pictures, EveryToolbarIconHasItsGreyedVariant) {
    // Written by hand, so a new toolbar button needs its icon added here to be checked.
    const struct {
        const char* instrument;
        std::vector<const char*> icons;
    } toolbars[] = {
        {"vorlen",
         {"new", "open", "save", "high", "low", "single", "loop", "stored", "random", "about", "help"}},
        {"pulmark", {"exit", "high", "low", "converter", "about", "help"}},
        {"lunnick", {"exit", "high", "low", "seconds", "minutes", "about", "help"}},
        {"brenlo", {"exit", "start", "stop", "about", "help"}},
    };
    for (const auto& bar : toolbars) {
        for (const char* icon : bar.icons) {
            const QString base =
                QStringLiteral(":/icons/%1/%2").arg(QLatin1String(bar.instrument), QLatin1String(icon));
            const QImage normal(base + QStringLiteral(".png"));
            const QImage greyed(base + QStringLiteral("-disabled.png"));
            // An image that cannot be loaded is null and has size 0 x 0, so the size checks also
            // catch an absent picture.
            EXPECT_EQ(normal.size(), QSize(16, 16)) << base.toStdString();
            EXPECT_EQ(greyed.size(), QSize(16, 16)) << base.toStdString();
            EXPECT_TRUE(normal.hasAlphaChannel()) << base.toStdString();
            EXPECT_NE(normal, greyed) << base.toStdString();
            // Collected over all pixels to give one message per icon instead of up to 256. It
            // would stay true for a null image, which the size check above reports.
            bool grey = true;
            for (int y = 0; y < greyed.height(); ++y)
                for (int x = 0; x < greyed.width(); ++x) {
                    const QRgb p = greyed.pixel(x, y);
                    // A pixel is grey when its red, green and blue are equal; alpha is not looked
                    // at, so transparent pixels are held to this too.
                    grey = grey && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
                }
            EXPECT_TRUE(grey) << base.toStdString() << " has colour when disabled";
        }
        const QString app = QStringLiteral(":/icons/%1/app").arg(QLatin1String(bar.instrument));
        EXPECT_EQ(QImage(app + QStringLiteral(".png")).size(), QSize(32, 32));
        EXPECT_EQ(QImage(app + QStringLiteral("16.png")).size(), QSize(16, 16));
    }
}

} // namespace
