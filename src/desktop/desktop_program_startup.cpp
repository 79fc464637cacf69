// The start-up sequence and the language switch of the desktop program.
#include "acquisition/ui/console_window.h"
#include "archive/archive.h"
#include "archive/ui/archive_page.h"
#include "shell/start_values.h"
#include "shell/string_table.h"
#include "desktop/desktop_program.h"
#include "desktop/language_texts.h"
#include "desktop/main_window.h"
#include "widgets/named_widgets.h"
#include "widgets/user_dialogs.h"
#include "shell/window_placement.h"
#include "views/ui/data_views.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>

namespace kestrel {

namespace {

const QString kTitle = QStringLiteral("kestrelGAUGE");
constexpr int kLanguageCount = 4;

}  // namespace

// A failing step is shown and passed over: a broken setting or placement
// file never keeps the program from starting.
void DesktopProgram::RunStartupStep(const std::function<QString()>& step)
{
    const QString problem = step();
    if (problem.isEmpty())
        return;
    splash_.Close();
    dialogs_.Inform(nullptr, problem, QMessageBox::Critical, kTitle);
}

void DesktopProgram::Start()
{
    settings_->LoadChartColours(state_);
    settings_->LoadLanguage(state_);
    ApplyStartValues(state_);
    SplashWindow* splash = splash_.Show(state_.LanguageIndex);
    splash->SetMessage(LocalText(1, state_.LanguageIndex));
    connect(splash, &SplashWindow::continueClicked, form5_.get(), [this] {
        form5_->show();
        form5_->raise();
    });
    RunStartupStep([this] { return data_.EnsureWorkingDirectories(); });
    RunStartupStep([this] { return RestorePlacement(); });
    form1_->Load();
    ApplyLanguage(state_.LanguageIndex);
}

QString DesktopProgram::RestorePlacement()
{
    const PlacementReadResult read = ReadPlacementFile(data_.PlacementFilePath());
    if (read.fileFound && read.errorText.isEmpty())
        form5_->ApplyPlacement(read.placement);
    return read.errorText;
}

void DesktopProgram::ApplyLanguage(int language)
{
    if (language < 0 || language >= kLanguageCount) {
        dialogs_.Inform(form5_.get(), QStringLiteral("Sorry, this language is not supported."),
                        QMessageBox::Information, kTitle);
        return;
    }
    state_.LanguageIndex = static_cast<int16_t>(language);
    settings_->StoreLanguage(state_.LanguageIndex);
    form5_->show();
    if (auto* picker = Control<QComboBox>(form5_.get(), QStringLiteral("ImageCombo1"))) {
        const QSignalBlocker quiet(picker);
        picker->setCurrentIndex(language);
    }
    LabelMainWindow(*form5_, state_);
    views_->ApplyLanguage();
    archivePage_->SetLanguage(language);
    QApplication::processEvents();
}

}  // namespace kestrel
