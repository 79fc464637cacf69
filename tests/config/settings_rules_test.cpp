// The rules of the settings tab that need no probe: the number fields, the
// GPS coding and the PC's UTC offset label.
#include "config/gps_setting.h"
#include "config/number_fields.h"
#include "config/pc_clock.h"
#include "config/settings_fields.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// One row: the field, the typed text, the text shown right after the change, and the integer that
// would be written.
struct FieldCase {
    SettingsNumberField field;
    const char* typed;
    const char* shown;  // at once, after the change
    int written;
};

// Two steps are checked per row. SettingsFieldAfterChange limits the shown text;
// SettingsFieldValue gives the written number. Text already in range is kept as typed, so "007"
// stays "007" but writes 7. Empty alarm text stays empty yet writes 0, while an empty or 0
// interval shows and writes 1.
TEST(SettingsNumberFields, LimitAtOnceAndWhenWritten)
{
    const FieldCase cases[] = {
        {SettingsNumberField::AlarmLimit, "70000", "65534", 65534},
        {SettingsNumberField::AlarmLimit, "65534", "65534", 65534},
        {SettingsNumberField::AlarmLimit, "0", "0", 0},
        {SettingsNumberField::AlarmLimit, "", "", 0},  // empty is 0, which is within 0..65534
        {SettingsNumberField::RecordInterval, "", "1", 1},
        {SettingsNumberField::RecordInterval, "0", "1", 1},
        {SettingsNumberField::RecordInterval, "256", "255", 255},
        {SettingsNumberField::RecordInterval, "007", "007", 7},
        {SettingsNumberField::SpectrumInterval, "800", "720", 720},
        {SettingsNumberField::SpectrumInterval, "720", "720", 720},
        {SettingsNumberField::SpectrumInterval, "", "1", 1},
    };
    for (const FieldCase& c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SettingsFieldAfterChange(c.field, typed), QString::fromLatin1(c.shown));
        EXPECT_EQ(SettingsFieldValue(c.field, typed), c.written);
    }
}

TEST(SettingsNumberFields, TakeOnlyDigitsAndBackspace)
{
    EXPECT_TRUE(IsNumberFieldKey(u'0'));
    EXPECT_TRUE(IsNumberFieldKey(u'9'));
    EXPECT_TRUE(IsNumberFieldKey(QChar(0x08)));
    // U+0663 is a digit to QChar::isDigit, so the key check is narrower than that: only ASCII
    // digits and backspace 0x08.
    for (const QChar key : {QChar(u'-'), QChar(u'.'), QChar(u'a'), QChar(u' '), QChar(0x0663) /* Arabic three */})
        EXPECT_FALSE(IsNumberFieldKey(key)) << int(key.unicode());
}

// The bias has the opposite sign to the label: -60 gives UTC + 01:00, and 300 gives UTC - 05:00.
// The size is shown as hours and minutes, so -330 gives 05:30.
TEST(UtcOffsetLabel, FromTheStandardTimeBias)
{
    EXPECT_EQ(UtcOffsetLabel(-60), QStringLiteral("UTC + 01:00"));
    EXPECT_EQ(UtcOffsetLabel(300), QStringLiteral("UTC - 05:00"));
    EXPECT_EQ(UtcOffsetLabel(0), QStringLiteral("UTC + 00:00"));
    EXPECT_EQ(UtcOffsetLabel(720), QStringLiteral("UTC - 12:00"));
    // zones off the whole hour keep their minutes
    EXPECT_EQ(UtcOffsetLabel(-330), QStringLiteral("UTC + 05:30"));
    EXPECT_EQ(UtcOffsetLabel(210), QStringLiteral("UTC - 03:30"));
}

// The entries run in whole hours from UTC - 12:00 to UTC + 12:00. With -01:00 at 11 and +01:00 at
// 13, the zero entry kUtcZeroIndex sits between them.
TEST(GpsCoding, ListEntriesAndCodesMatch)
{
    const QStringList entries = UtcOffsetEntries();
    ASSERT_EQ(entries.size(), kUtcEntryCount);
    EXPECT_EQ(entries.first(), QStringLiteral("UTC - 12:00"));
    EXPECT_EQ(entries.at(11), QStringLiteral("UTC - 01:00"));
    EXPECT_EQ(entries.at(kUtcZeroIndex), QStringLiteral("UTC + 00:00"));
    EXPECT_EQ(entries.at(13), QStringLiteral("UTC + 01:00"));
    EXPECT_EQ(entries.last(), QStringLiteral("UTC + 12:00"));

    // Ticked, the code is the entry index plus 1, so entry 13 gives 14 and entry 0 gives 1.
    // Unticked, it is 0 whatever the index.
    EXPECT_EQ(GpsSettingOf(true, 13), 14);
    EXPECT_EQ(GpsSettingOf(false, 13), 0);
    EXPECT_EQ(GpsSettingOf(true, 0), 1);
    EXPECT_EQ(GpsSettingOf(true, 24), 25);

    // The reverse: code n selects entry n - 1 and ticks the box, and 0 unticks it at the zero
    // entry. 30 is past the last entry (code 25), so it ticks the box with no index.
    const GpsControls on = GpsControlsOf(14);
    EXPECT_TRUE(on.ticked);
    EXPECT_EQ(on.index, 13);
    const GpsControls off = GpsControlsOf(0);
    EXPECT_FALSE(off.ticked);
    EXPECT_EQ(off.index, kUtcZeroIndex);
    EXPECT_EQ(GpsControlsOf(25).index, 24);
    // a code beyond the list (the measurement window writes any byte) selects no entry
    const GpsControls beyond = GpsControlsOf(30);
    EXPECT_TRUE(beyond.ticked);
    EXPECT_FALSE(beyond.index.has_value());
}

}  // namespace
