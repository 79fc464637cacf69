// The upgrade panel of the settings tab while a HEX file is read: every line
// of the file is listed and the list ends at its last line.
#include "desktop/program_fixture.h"
#include "shell/string_table.h"
#include "upgrade/hex_lines.h"

#include <QAbstractButton>
#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace kestrel::test {
namespace {

// A full-size image: the first 33,000 bytes filled, some 2,000 lines.
TEST(UpgradePanel, AFullImageIsListedWholeAndScrolledOnceToItsEnd)
{
    ProgramFixture f;
    DesktopProgram& program = f.Started();
    program.ApplyLanguage(1);
    program.State().CanUpgrade = 1;
    program.Form5().Tabs()->setCurrentIndex(3);
    const QStringList lines = HexFile(0, 0x80E0);
    QFile hex(f.folder.filePath(QStringLiteral("full.hex")));
    ASSERT_TRUE(hex.open(QIODevice::WriteOnly));
    hex.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    hex.close();
    f.dialogs.openPath = hex.fileName();

    auto* list = f.Find<QListWidget>(QStringLiteral("List2"));
    int scrolls = 0;
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, [&] { ++scrolls; });
    QStringList listed;
    int position = -1;
    int bottom = -1;
    f.dialogs.onQuestion = [&](const QString&) {
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        position = list->verticalScrollBar()->value();
        bottom = list->verticalScrollBar()->maximum();
    };

    f.Find<QAbstractButton>(QStringLiteral("jcbutton4(4)"))->click();  // answered No
    ASSERT_TRUE(f.Settle());

    ASSERT_EQ(f.dialogs.questions.size(), 1);
    EXPECT_EQ(f.dialogs.questions.first(), QStringLiteral("kestrelGAUGE: ") + LocalText(59, 1));
    EXPECT_EQ(listed, lines);
    EXPECT_GT(bottom, 0);
    EXPECT_EQ(position, bottom);
    // Scrolled once for the file, not after each of its lines.
    EXPECT_LE(scrolls, 3);
}

}  // namespace
}  // namespace kestrel::test
