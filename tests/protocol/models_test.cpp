#include "protocol/models.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// Traits in a short form, so a case reads as one line:
// "single"/"sd"/"-" storage, then "#" (current spectrum by number), "T2"
// (two-byte clock field), "N10", "hv", "gps", "up" (upgradable) when present.
std::string TraitsOf(const ProbeModel& m)
{
    std::string t = m.singleItems ? "single" : m.sdBlocks ? "sd" : "-";
    if (m.currentSpectrumByNumber)
        t += " #";
    if (m.clockLengthField == 2)
        t += " T2";
    if (m.nReplyLength != 0)
        t += " N" + std::to_string(m.nReplyLength);
    if (m.hvSwitch)
        t += " hv";
    if (m.gpsByte)
        t += " gps";
    if (m.canUpgrade)
        t += " up";
    return t;
}

struct ModelCase {
    const char* code;
    int32_t baud;
    const char* firmware;
    const char* row;  // "" when no row runs at the speed
    const char* traits;
};

void PrintTo(const ModelCase& c, std::ostream* out)
{
    *out << '"' << c.code << "\" " << c.baud << ' ' << c.firmware;
}

class ModelOfCode : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelOfCode, LandsOnItsRowWithItsTraits)
{
    const ModelCase& c = GetParam();
    const ProbeModel model = ModelOf(QString::fromLatin1(c.code), c.baud, QString::fromLatin1(c.firmware));
    EXPECT_EQ(model.row ? model.row->name : "", std::string(c.row));
    EXPECT_EQ(TraitsOf(model), c.traits);
}

INSTANTIATE_TEST_SUITE_P(Codes, ModelOfCode, ::testing::Values(
    // Each class at its own speed, with the code padded as the C reply pads it.
    ModelCase{"KAVOR     ", 19200, "A03", "older probe", "single #"},
    ModelCase{"KAVOR9T   ", 115200, "B13", "KAVOR9T", "single # T2 hv up"},
    ModelCase{"TORVEN", 115200, "B12", "TORVEN", "single hv gps up"},
    ModelCase{"Zimov", 115200, "A02", "Zimov", "single"},
    ModelCase{"PELIX_W", 115200, "A02", "PELIX_W", "sd N10 hv"},
    ModelCase{"MELTIKA", 115200, "A02", "MELTIKA", "sd hv"},
    ModelCase{"RADONX", 115200, "A02", "SD-card probe", "sd"},
    // 19200 is the older probe whatever the code; what a code mark brings at
    // every speed (clock form, HV switch, GPS) stays, N replies do not.
    ModelCase{"KAVOR9T", 19200, "A02", "older probe", "single # T2 hv"},
    ModelCase{"PELIX_W", 19200, "A02", "older probe", "single # hv"},
    ModelCase{"TORVEN", 19200, "B12", "older probe", "single # hv gps up"},
    // KAVOR without 9T at 115200 is no single-read model.
    ModelCase{"KAVOR", 115200, "A02", "SD-card probe", "sd"},
    // Marks are case-sensitive; an empty code is any other code.
    ModelCase{"zimov", 115200, "A02", "SD-card probe", "sd"},
    ModelCase{"kavor9t", 115200, "A02", "SD-card probe", "sd"},
    ModelCase{"", 115200, "", "SD-card probe", "sd"},
    ModelCase{"", 19200, "", "older probe", "single #"},
    // GPS needs a B version of 12 or later, read from characters 2 and 3.
    ModelCase{"TORVEN", 115200, "B11", "TORVEN", "single hv up"},
    ModelCase{"TORVEN", 115200, "A12", "TORVEN", "single hv"},
    ModelCase{"TORVEN", 115200, "B1", "TORVEN", "single up"},
    ModelCase{"TORVEN", 115200, "B1X", "TORVEN", "single up"},
    // Firmware 4 and later has the HV switch on any model; a "B" anywhere upgrades.
    ModelCase{"Zimov", 115200, "A04", "Zimov", "single hv"},
    ModelCase{"Zimov", 115200, "xB3", "Zimov", "single up"},
    // A code naming two models reads as the first of the table and keeps
    // what each mark brings.
    ModelCase{"Zimov PELIX_W", 115200, "A02", "Zimov", "single N10 hv"},
    ModelCase{"TORVEN KAVOR9T", 115200, "B12", "KAVOR9T", "single # T2 hv gps up"},
    ModelCase{"MELTIKATORVEN", 115200, "A02", "TORVEN", "single hv"},
    ModelCase{"MELTIKA PELIX_W", 115200, "A02", "PELIX_W", "sd N10 hv"},
    // No class runs at another speed; the code marks still count.
    ModelCase{"KAVOR9T", 9600, "A02", "", "- T2 hv"}));

// Widgets and the command line ask the table; none of their files names a
// device code, so a new model never needs them changed.
TEST(ModelTable, NoWidgetOrCommandLineFileNamesADeviceCode)
{
    const QDir top(QStringLiteral(KESTREL_TEST_DATA "/.."));
    QStringList folders{QStringLiteral("src/widgets"), QStringLiteral("src/desktop"), QStringLiteral("app/gui"),
                        QStringLiteral("app/cli")};
    QDirIterator uiFolders(top.filePath(QStringLiteral("src")), {QStringLiteral("ui")}, QDir::Dirs,
                           QDirIterator::Subdirectories);
    while (uiFolders.hasNext())
        folders << top.relativeFilePath(uiFolders.next());
    ASSERT_GT(folders.size(), 4) << "no ui folder found under " << top.path().toStdString();

    int scanned = 0;
    for (const QString& folder : folders) {
        QDirIterator files(top.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QByteArray text = file.readAll();
            ++scanned;
            for (const ModelRow& row : ModelRows()) {
                if (*row.code == '\0')
                    continue;
                EXPECT_FALSE(text.contains(row.code))
                    << top.relativeFilePath(file.fileName()).toStdString() << " names " << row.code;
            }
        }
    }
    EXPECT_GT(scanned, 0);
}

}  // namespace
}  // namespace kestrel
