// The whole upgrade against the simulated probe's bootloader.
#include "config/probe_session.h"
#include "upgrade/hex_lines.h"
#include "support/qt_printers.h"

#include "shell/string_table.h"
#include "upgrade/firmware_upgrade.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// These are the texts that SentActions reports for the bootloader switch, each section write and
// the reset, and kFatal is the critical message text; the tests compare against them.
const QString kToBootloader = QStringLiteral("To BOOTLOADER.");
const QString kWriteSection = QStringLiteral("Write section of program.");
const QString kReset = QStringLiteral("Reset.");
const QString kFatal = QStringLiteral("Fatal error in process of UPGRADE !");

// Keeps the upgrade panel's gauge and the main window's state, and lets a
// test act on the probe just before a chosen section goes out.
class UpgradeFrontend : public RecordingFrontend {
public:
    void setUpgradeProgress(int percent, const GaugeColours& colours) override
    {
        progress << percent;
        gaugeColours = colours;
        // The size is read after the append, so it is 1 on the first call; sectionToHit 10 fires
        // the hook on the tenth update, and the tests then expect nine sections written.
        if (beforeSection && progress.size() == sectionToHit)
            beforeSection();
    }
    void setMainWindowEnabled(bool enabled) override { mainWindowEnabled << enabled; }
    void showUpgradePanel(bool visible) override { panel << visible; }
    void showUpgradeLines(const QStringList& lines) override { listLines << lines; }
    QString askOpenFileName(const QString& title, const QString& description, const QString& pattern) override
    {
        dialogs << title + u'|' + description + u'|' + pattern;
        // fileToChoose is empty unless a test sets it, so UpgradeFirmware then gets no file and
        // ends with NoFile.
        return fileToChoose;
    }

    QList<int> progress;
    GaugeColours gaugeColours;
    QList<bool> mainWindowEnabled;
    QList<bool> panel;
    QStringList listLines;
    QStringList dialogs;
    QString fileToChoose;
    int sectionToHit = 0;  // counted from 1
    std::function<void()> beforeSection;
};

class Upgrade : public ::testing::Test {
protected:
    void Connect(const QStringList& more = {})
    {
        flashOut = dir.filePath(QStringLiteral("flash.bin"));
        // The simulator runs the "kavor" preset and writes its flash to flashOut; extra arguments
        // such as a firmware version are appended after that.
        sim = std::make_unique<SimProcess>(Preset(QStringLiteral("kavor"), QStringList{QStringLiteral("--flash-out"), flashOut} + more));
        ASSERT_TRUE(FindSimulatedProbe(*sim, directory, state, link));
        // Lines from the probe search are dropped, so the tests see only status lines from the
        // upgrade itself.
        frontend.linkStatusLines.clear();
    }
    // This closes the port that the search in Connect opened.
    void TearDown() override { comm.CommClose(state.ComPort); }

    QString WriteHex(const QStringList& lines)
    {
        const QString path = dir.filePath(QStringLiteral("firmware.hex"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Every line ends in CRLF, including the last one, and the file is written as Latin-1.
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        return path;
    }
    UpgradeOutcome Run(const QStringList& lines, bool answer = true)
    {
        // The queued answer is for the upgrade's confirmation question: true lets it proceed, and
        // false ends it as Declined.
        frontend.answers.enqueue(answer);
        return UpgradeFirmwareFromFile(link, WriteHex(lines));
    }
    QStringList Sent() const { return SentActions(frontend); }
    QString SimMode()
    {
        QString reply;
        sim->control(QStringLiteral("state"), &reply);
        // The word after "mode=" in the simulator's state reply is returned, so "... mode=normal
        // ..." gives "normal". A failed control leaves the reply empty, which gives an empty
        // string.
        return reply.section(QStringLiteral("mode="), 1).section(u' ', 0, 0);
    }
    QList<RecordingFrontend::Message> Messages(MessageIcon icon) const
    {
        QList<RecordingFrontend::Message> found;
        for (const auto& m : frontend.messages) {
            if (m.icon == icon)
                found << m;
        }
        return found;
    }

    QTemporaryDir dir;
    QString flashOut;
    std::unique_ptr<SimProcess> sim;
    ApplicationState state;
    UpgradeFrontend frontend;
    PortDirectory directory;
    RS_Comm comm{directory};
    ProbeLink link{state, frontend, comm, directory};
};

QStringList ExpectedFullExchange()
{
    // The list is B, then kSectionCount section writes, then R, which is kSectionCount + 2 entries
    // in all.
    return QStringList{kToBootloader} + QStringList(kSectionCount, kWriteSection) + QStringList{kReset};
}

TEST_F(Upgrade, AFullUpgradeWritesTheImageIntoTheProbe)
{
    Connect();
    // There are two separate ranges, and the gap between them is not part of the file.
    const QStringList lines = HexFile(0x0000, 0x0100) + HexFile(0x6FF0, 0x7010);
    const UpgradeOutcome outcome = Run(lines);
    ASSERT_EQ(outcome.result, UpgradeResult::Completed) << outcome.problem.toStdString();
    EXPECT_EQ(outcome.sectionsWritten, kSectionCount);
    // the search after R sends C; the exchange before it is B, every P, R
    EXPECT_EQ(Sent().mid(0, kSectionCount + 2), ExpectedFullExchange());
    EXPECT_EQ(state.ProbeFound, 1);
    EXPECT_EQ(SimMode(), QStringLiteral("normal"));

    QFile written(flashOut);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Bytes that no record covers are expected to stay 0xFF in the written flash.
    QByteArray expected(kFirmwareImageSize, char(0xFF));
    expected.replace(0, 0x100, Pattern(0, 0x100));
    expected.replace(0x6FF0, 0x10, Pattern(0x6FF0, 0x10));  // only up to 0x6FFF is sent
    EXPECT_EQ(written.readAll(), expected);

    ASSERT_EQ(frontend.messages.size(), 1);
    EXPECT_EQ(frontend.messages.first().text, LocalText(60, 1));
    EXPECT_EQ(frontend.messages.first().icon, MessageIcon::Information);
    EXPECT_EQ(frontend.questions, QStringList{QStringLiteral("kestrelGAUGE: ") + LocalText(59, 1)});
    // Each section is reported on the main status line by its first and last address.
    EXPECT_TRUE(frontend.mainStatusLines.contains(QStringLiteral("Program section 0x0080 - 0x00FF")));
    // There is one gauge update per section, starting at 0 and ending at 100.
    ASSERT_EQ(frontend.progress.size(), kSectionCount);
    EXPECT_EQ(frontend.progress.first(), 0);
    EXPECT_EQ(frontend.progress.last(), 100);
    EXPECT_EQ(frontend.gaugeColours, (GaugeColours{0xFFFFFF, 0xFF0000, 0xFF0000, 0x00FF00}));
    EXPECT_EQ(frontend.listLines, lines);
    EXPECT_EQ(frontend.panel, (QList<bool>{true, false}));
    // The panel is shown and then hidden, and the main window is disabled and then enabled again,
    // each exactly once.
    EXPECT_EQ(frontend.mainWindowEnabled, (QList<bool>{false, true}));
    EXPECT_FALSE(state.LinkBusy);
}

// What a firmware build hands over: objcopy's HEX of a binary linked high in
// the address space, so the file carries extended linear address records.
// The probe takes the data by the records' own 16-bit addresses.
TEST_F(Upgrade, AToolchainFileWithExtendedAddressesLandsByItsLowAddresses)
{
    const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("objcopy"));
    // Without binutils this test is skipped rather than failed.
    if (objcopy.isEmpty())
        GTEST_SKIP() << "objcopy (binutils) is not installed";
    const QByteArray firmware = Pattern(0, 28000);
    const QString binPath = dir.filePath(QStringLiteral("firmware.bin"));
    const QString hexPath = dir.filePath(QStringLiteral("firmware.hex"));
    {
        QFile bin(binPath);
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        bin.write(firmware);
    }
    QProcess tool;
    // objcopy turns the raw bytes into Intel HEX at 0x08000000 + offset, so the upper address half
    // comes from type-04 records.
    tool.start(objcopy, {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"), QStringLiteral("ihex"),
                         QStringLiteral("--change-addresses"), QStringLiteral("0x08000000"), binPath, hexPath});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    QFile hex(hexPath);
    ASSERT_TRUE(hex.open(QIODevice::ReadOnly));
    // This record sets the upper 16 address bits to 0x0800; without it, the test would not
    // exercise extended addresses.
    ASSERT_TRUE(hex.readAll().contains(":020000040800F2")) << "no extended linear address record";

    Connect();
    frontend.answers.enqueue(true);
    const UpgradeOutcome outcome = UpgradeFirmwareFromFile(link, hexPath);
    ASSERT_EQ(outcome.result, UpgradeResult::Completed) << outcome.problem.toStdString();
    QFile written(flashOut);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QByteArray expected(kFirmwareImageSize, char(0xFF));
    // The data is expected from offset 0, because only the low 16 bits of each address are used.
    expected.replace(0, firmware.size(), firmware);
    EXPECT_EQ(written.readAll(), expected);
}

TEST_F(Upgrade, ABadFileIsRefusedBeforeAnythingIsSent)
{
    Connect();
    const QString cases[] = {
        HexLine(0x0100, 0, Pattern(0, 17)),
        HexLine(0x80E1, 0, Pattern(0, 9)),
        QStringLiteral(":100100000102030405060708090A0B0C0D0E0F10FF"),
        QStringLiteral("this is not a HEX file"),
    };
    for (const QString& bad : cases) {
        SCOPED_TRACE(bad.toStdString());
        frontend.messages.clear();
        const UpgradeOutcome outcome = Run({HexLine(0, 0, Pattern(0, 16)), bad, QStringLiteral(":00000001FF")});
        EXPECT_EQ(outcome.result, UpgradeResult::FileRefused);
        EXPECT_TRUE(outcome.problem.contains(QStringLiteral("line 2:"))) << outcome.problem.toStdString();
        ASSERT_EQ(frontend.messages.size(), 1);
        EXPECT_EQ(frontend.messages.first().icon, MessageIcon::Critical);
        // The answer queued by Run is never consumed, because the file is refused before the
        // question, so it is cleared before the next case.
        frontend.answers.clear();
    }
    EXPECT_TRUE(frontend.questions.isEmpty());
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(SimMode(), QStringLiteral("normal"));
    // No flash file appears, because nothing reached the bootloader.
    EXPECT_FALSE(QFile::exists(flashOut));
}

TEST_F(Upgrade, AProbeThatStopsAnsweringStopsTheUpgradeAtThatSection)
{
    Connect();
    frontend.sectionToHit = 10;
    // Before the tenth section goes out, the simulator is told to stop answering section writes.
    // Nine sections succeed, and the failure is reported at the tenth section's start, 9 *
    // kSectionSize.
    frontend.beforeSection = [this] { ASSERT_TRUE(sim->control(QStringLiteral("fault noreply P"))); };
    const UpgradeOutcome outcome = Run(HexFile(0, 0x400));
    EXPECT_EQ(outcome.result, UpgradeResult::SectionFailed);
    EXPECT_EQ(outcome.sectionsWritten, 9);
    EXPECT_EQ(outcome.failedSectionAddress, 9 * kSectionSize);
    EXPECT_TRUE(outcome.problem.contains(QStringLiteral("ERR-timeout"))) << outcome.problem.toStdString();
    // no section after the silent one, and R all the same
    EXPECT_EQ(Sent().mid(0, 12), QStringList{kToBootloader} + QStringList(10, kWriteSection) + QStringList{kReset});
    EXPECT_EQ(Sent().count(kWriteSection), 10);
    ASSERT_EQ(Messages(MessageIcon::Critical).size(), 1);
    EXPECT_EQ(Messages(MessageIcon::Critical).first().text, kFatal);
    EXPECT_TRUE(Messages(MessageIcon::Information).isEmpty());  // no completion message
    EXPECT_EQ(SimMode(), QStringLiteral("normal"));
    EXPECT_EQ(frontend.mainWindowEnabled, (QList<bool>{false, true}));
}

TEST_F(Upgrade, AProbeThatVanishesStopsTheUpgrade)
{
    Connect();
    frontend.sectionToHit = 5;
    // The simulator disappears before the fifth section, so four sections are written, the fifth
    // is sent, and the reset is still attempted last.
    frontend.beforeSection = [this] { ASSERT_TRUE(sim->control(QStringLiteral("vanish"))); };
    const UpgradeOutcome outcome = Run(HexFile(0, 0x400));
    EXPECT_EQ(outcome.result, UpgradeResult::SectionFailed);
    EXPECT_EQ(outcome.sectionsWritten, 4);
    EXPECT_EQ(Sent().count(kWriteSection), 5);
    EXPECT_EQ(Sent().last(), kReset);
    // the section and then the reset failed
    EXPECT_EQ(Messages(MessageIcon::Critical).size(), 2);
    EXPECT_TRUE(Messages(MessageIcon::Information).isEmpty());
    EXPECT_EQ(frontend.mainWindowEnabled, (QList<bool>{false, true}));
}

TEST_F(Upgrade, ABadChecksumInTheTenthSectionSkipsTheRestAndStillResets)
{
    Connect();
    frontend.sectionToHit = 10;
    frontend.beforeSection = [this] { ASSERT_TRUE(sim->control(QStringLiteral("fault badcheck P"))); };
    const UpgradeOutcome outcome = Run(HexFile(0, 0x100));
    EXPECT_EQ(outcome.result, UpgradeResult::SectionFailed);
    EXPECT_TRUE(outcome.problem.contains(QStringLiteral("Error CRC")));
    EXPECT_EQ(Sent().count(kWriteSection), 10);
    // Index 0 is B, indices 1 to 10 are the section writes, and index 11 is the reset.
    EXPECT_EQ(Sent().at(11), kReset);
    EXPECT_EQ(SimMode(), QStringLiteral("normal"));
    EXPECT_EQ(state.ProbeFound, 1);  // the search after R found it
}

TEST_F(Upgrade, AFailedSwitchToTheBootloaderSendsOnlyTheReset)
{
    Connect();
    // The fault is set before the run, so the very first request goes unanswered.
    ASSERT_TRUE(sim->control(QStringLiteral("fault noreply B")));
    const UpgradeOutcome outcome = Run(HexFile(0, 0x100));
    EXPECT_EQ(outcome.result, UpgradeResult::BootloaderFailed);
    EXPECT_EQ(Sent(), (QStringList{kToBootloader, kReset}));
    ASSERT_EQ(Messages(MessageIcon::Critical).size(), 1);
    EXPECT_EQ(Messages(MessageIcon::Critical).first().text, QStringLiteral("Error by switching to BOOTLOADER"));
}

TEST_F(Upgrade, NoSendsNothingAndGivesTheWindowBack)
{
    Connect();
    const UpgradeOutcome outcome = Run(HexFile(0, 0x100), false);
    EXPECT_EQ(outcome.result, UpgradeResult::Declined);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(frontend.mainWindowEnabled, (QList<bool>{false, true}));
    EXPECT_EQ(frontend.panel, (QList<bool>{true, false}));
    EXPECT_FALSE(state.LinkBusy);
}

TEST_F(Upgrade, TheFileDialogAndItsCancel)
{
    Connect();
    // No file was chosen, so the upgrade ends before the panel is shown or anything is sent.
    EXPECT_EQ(UpgradeFirmware(link).result, UpgradeResult::NoFile);
    EXPECT_EQ(frontend.dialogs, QStringList{LocalText(57, 1) + QStringLiteral("|Files of type .hex |*.hex")});
    EXPECT_TRUE(frontend.panel.isEmpty());
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(Upgrade, FirmwareThatDoesNotAllowUpgradesIsLeftAlone)
{
    Connect({QStringLiteral("--firmware"), QStringLiteral("A03")});
    // With firmware A03 the probe is found as not upgradable, so the refusal comes before the file
    // dialog.
    ASSERT_FALSE(state.CanUpgrade);
    frontend.fileToChoose = WriteHex(HexFile(0, 0x100));
    EXPECT_EQ(UpgradeFirmware(link).result, UpgradeResult::NotAllowed);
    ASSERT_EQ(frontend.messages.size(), 1);
    EXPECT_EQ(frontend.messages.first().text, LocalText(56, 1));
    EXPECT_TRUE(frontend.dialogs.isEmpty());
    EXPECT_TRUE(Sent().isEmpty());
}

}  // namespace
