#include "acquisition/service_console.h"

#include "acquisition/live_cycle.h"
#include "protocol/models.h"
#include "protocol/probe_link.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/text_helpers.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace kestrel {

namespace {

constexpr int32_t kSlowBaud = 19200;
constexpr int32_t kFastBaud = 115200;
constexpr int kRecordsPerBlock = 16;
constexpr int kSpectraPerBlock = 5;

QString ShortestDecimal(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString RangePrompt(double highest)
{
    return QStringLiteral("Enter a value between 1 and ") + ShortestDecimal(highest);
}

// The block that holds the last item, counting from 1.
double BlockCount(float itemCount, int perBlock)
{
    return std::floor(std::nearbyint(itemCount) / perBlock) + 1;
}

bool KnownSpeed(const ApplicationState& s)
{
    return s.BaudRate == kSlowBaud || s.BaudRate == kFastBaud;
}

}  // namespace

const ServiceConsole::CommandButton* ServiceConsole::Button(int index)
{
    static const std::array<CommandButton, kCommandCount> buttons{{
        {"C", false, &ServiceConsole::IdentityC},
        {"D", false, &ServiceConsole::LiveDataD},
        {"NI", true, &ServiceConsole::InitialiseMeasurementNI},
        {"NS", true, &ServiceConsole::DeleteSpectraNS},
        {"NV", true, &ServiceConsole::InitialiseAllNV},
        {"S", false, &ServiceConsole::ReadSpectrumS},
        {"W", false, &ServiceConsole::ReadServiceParametersW},
        {"w", true, &ServiceConsole::OpenServiceParametersW},
        {"U", false, &ServiceConsole::ReadUserParametersU},
        {"u", true, &ServiceConsole::OpenMeasurementParametersU},
        {"T", false, &ServiceConsole::ReadClockT},
        {"t", true, &ServiceConsole::WriteClockT},
        {"V", false, &ServiceConsole::ReadSerialV},
        {"v", true, &ServiceConsole::WriteSerialV},
        {"Z", false, &ServiceConsole::ReadRecordZ},
        {"NZ", true, &ServiceConsole::DeleteRecordsNZ},
        {"NT", true, &ServiceConsole::DeleteAllNT},
    }};
    return index >= 0 && index < kCommandCount ? &buttons[static_cast<size_t>(index)] : nullptr;
}

ServiceConsole::ServiceConsole(ProbeLink& link, LiveCycle& cycle) : link_(link), cycle_(cycle) {}

QString ServiceConsole::CommandCaption(int index)
{
    const CommandButton* button = Button(index);
    return button ? QString::fromLatin1(button->caption) : QString();
}

bool ServiceConsole::CommandNeedsServiceLogin(int index)
{
    const CommandButton* button = Button(index);
    return button && button->needsServiceLogin;
}

void ServiceConsole::PressCommand(int index)
{
    const CommandButton* button = Button(index);
    if (!button)
        return;
    ClearText();
    (this->*button->action)();
}

void ServiceConsole::ClearText()
{
    link_.frontend().clearConsole();
}

void ServiceConsole::BootLoader()
{
    Send("B");
}

void ServiceConsole::Reset()
{
    Send("R");
}

void ServiceConsole::Mini()
{
    cycle_.StartTimer();
    link_.frontend().setConsoleWindowState(ConsoleWindowState::Minimised);
}

void ServiceConsole::Send(const char* code)
{
    link_.ProbeCommand(QString::fromLatin1(code));
}

void ServiceConsole::SendIfConfirmed(const char* question, const char* title, const char* code)
{
    if (link_.frontend().askYesNo(QString::fromLatin1(question), QString::fromLatin1(title)))
        Send(code);
}

// The box's answer is taken as it is, also after Cancel: the probe's reply
// decides what an out-of-range number means.
float ServiceConsole::AskNumber(const QString& prompt, const QString& title)
{
    bool cancelled = false;
    const QString answer = link_.frontend().askText(prompt, title, QStringLiteral("1"), &cancelled);
    return static_cast<float>(LeadingNumber(answer));
}

void ServiceConsole::IdentityC() { Send("C"); }

// Stops the live cycle, so that the next tick does not wipe the reply off
// the log box; "&Mini" or "START" resumes it.
void ServiceConsole::LiveDataD()
{
    cycle_.StopTimer();
    Send("D");
}

void ServiceConsole::InitialiseMeasurementNI() { SendIfConfirmed("Initialization of measurement.", "?", "NI"); }
void ServiceConsole::DeleteSpectraNS() { SendIfConfirmed("Delete records of spectrums from probe.", "?", "NS"); }
void ServiceConsole::InitialiseAllNV() { SendIfConfirmed("Initialization of all ?", "Dotaz", "NV"); }
void ServiceConsole::DeleteRecordsNZ() { SendIfConfirmed("Delete measurement records.", "?", "NZ"); }
void ServiceConsole::DeleteAllNT() { SendIfConfirmed("TOTAL DELETING ?", "?", "NT"); }

void ServiceConsole::ReadSpectrumS()
{
    ApplicationState& s = link_.state();
    if (s.SpectrumCount <= 0 || !KnownSpeed(s))
        return;
    if (ModelOf(s).sdBlocks) {
        const double blocks = BlockCount(s.SpectrumCount, kSpectraPerBlock);
        s.BlockNumber = AskNumber(RangePrompt(blocks), QStringLiteral("Read SPECTRUM bloc from SD card"));
        Send("S");
        return;
    }
    s.SpectrumNumber = AskNumber(RangePrompt(s.SpectrumCount), QStringLiteral("Read SPECTRUM from memory"));
    Send("S");
    AppendSpectrumData();
}

void ServiceConsole::AppendSpectrumData()
{
    QString text = QStringLiteral("\r\nData :\r\n");
    for (uint8_t count : link_.state().LastSpectrum.channels)
        text += QString::number(count) + u',';
    link_.frontend().appendConsole(text);
}

void ServiceConsole::ReadRecordZ()
{
    ApplicationState& s = link_.state();
    if (s.RecordCount <= 0 || !KnownSpeed(s))
        return;
    if (ModelOf(s).sdBlocks) {
        const double blocks = BlockCount(s.RecordCount, kRecordsPerBlock);
        s.BlockNumber = AskNumber(RangePrompt(blocks), QStringLiteral("Read RECORD bloc from SD card"));
    } else {
        s.RecordNumber = AskNumber(RangePrompt(s.RecordCount), QStringLiteral("Read record from memory"));
    }
    Send("Z");
}

void ServiceConsole::ReadServiceParametersW() { Send("W"); }
void ServiceConsole::ReadUserParametersU() { Send("U"); }
void ServiceConsole::ReadClockT() { Send("T"); }
void ServiceConsole::WriteClockT() { Send("t"); }
void ServiceConsole::ReadSerialV() { Send("V"); }

void ServiceConsole::OpenServiceParametersW()
{
    link_.frontend().openParameterWindow(ParameterWindow::Service);
}

void ServiceConsole::OpenMeasurementParametersU()
{
    link_.frontend().openParameterWindow(ParameterWindow::Measurement);
}

// An empty answer or Cancel leaves the probe's serial number alone.
void ServiceConsole::WriteSerialV()
{
    ApplicationState& s = link_.state();
    bool cancelled = false;
    const QString answer = link_.frontend().askText(QStringLiteral("Enter a new S/N value (max 10 characters)"),
                                                    QStringLiteral("S/N Input"),
                                                    QString::fromLatin1(TrimTrailingNuls(s.ProbeSerial)), &cancelled);
    if (cancelled || answer.isEmpty())
        return;
    s.NewProbeSerial = answer.toLatin1();
    Send("v");
}

}  // namespace kestrel
