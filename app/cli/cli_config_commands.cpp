// settings, service-params, clock and upgrade: the probe's configuration and
// firmware from the command line, through the same core as the settings tab.
#include "acquisition/unarchived_records.h"
#include "cli_signals.h"
#include "cli_context.h"
#include "config/gps_setting.h"
#include "config/pc_clock.h"
#include "config/service_parameters.h"
#include "config/settings_fields.h"
#include "config/settings_tab.h"
#include "shell/data_directory.h"
#include "shell/login.h"
#include "shell/settings_store.h"
#include "shell/string_table.h"
#include "upgrade/firmware_upgrade.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace kestrel::cli {

namespace {

using Assignment = std::pair<QString, QString>;

// Stores the text in the out-parameter and returns false, so that a failing check fits in a single
// return statement.
bool Problem(QString& problem, const QString& text)
{
    problem = text;
    return false;
}

// Usage problems are reported with exit code 2, like the parser's own.
int UsageProblem(const QString& reason)
{
    Fail(reason);
    return kUsage;
}

// "--set a=1 b=2" and "--set a=1 --set b=2" say the same.
bool CollectAssignments(const QCommandLineParser& args, const QStringList& positional, QList<Assignment>& out,
                        QString& problem)
{
    // Values given with --set take the remaining positional words with them, so both spellings
    // give the same list. For example, "settings --set a=1 b=2" yields ["a=1", "b=2"]. Positional
    // words without any --set are refused.
    QStringList texts = args.values(QStringLiteral("set"));
    if (!texts.isEmpty())
        texts += positional.mid(1);
    else if (positional.size() > 1)
        return Problem(problem, QStringLiteral("unexpected %1 (values go after --set)").arg(positional.at(1)));
    for (const QString& text : texts) {
        // eq is -1 when there is no '=' and 0 for "=5"; both are refused, so every name has at
        // least one character.
        const qsizetype eq = text.indexOf(u'=');
        if (eq <= 0)
            return Problem(problem, QStringLiteral("%1 is not NAME=VALUE").arg(text));
        // The names are trimmed and lower-cased, so "Alarm = 200" becomes ("alarm", "200"). When a
        // name repeats, the later assignment overwrites the earlier one once they are applied in
        // order.
        out.append({text.left(eq).trimmed().toLower(), text.mid(eq + 1).trimmed()});
    }
    return true;
}

bool IsWholeNumber(const QString& text)
{
    // Accepts one to ten decimal digits with no sign or spaces, so "-5" and "1.5" are not whole
    // numbers.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,10}$"));
    return digits.match(text).hasMatch();
}

QString Caption(const ApplicationState& s, int n)
{
    return LocalText(n, s.LanguageIndex).simplified();
}

// ---------------------------------------------------------------- settings

QString MethodText(const SettingsTabView& view)
{
    // AC is shown only when A is not also set. With neither option set the method is unknown and
    // shown as "?".
    if (view.optionAC && !view.optionA)
        return QStringLiteral("AC");
    return view.optionA ? QStringLiteral("A") : QStringLiteral("?");
}

QString GpsText(const ApplicationState& s, const SettingsTabView& view)
{
    if (!view.gpsEnabled)
        return QStringLiteral("not available on this probe");
    if (!view.gpsTicked)
        return QStringLiteral("off");
    // A GPS code the UTC control cannot show is printed as its raw code and not as a list entry.
    if (!GpsControlsOf(s.GpsSetting).index)
        return QStringLiteral("on, code %1 (beyond the UTC list)").arg(s.GpsSetting);
    return QStringLiteral("on, ") + UtcOffsetEntries().value(view.utcIndex);
}

void PrintSettings(const ApplicationState& s, const SettingsTabView& view)
{
    PrintLine(Caption(s, 44) + u' ' + view.alarmLimitText + QStringLiteral(" Bq/m3"));
    PrintLine(Caption(s, 45) + u' ' + view.recordIntervalText + QStringLiteral(" min"));
    PrintLine(Caption(s, 46) + u' ' + view.spectrumIntervalText + QStringLiteral(" min"));
    PrintLine(Caption(s, 47) + u' ' + MethodText(view)
              + (view.methodVisible ? QString() : QStringLiteral(" (chosen on the probe only at 19200 baud)")));
    PrintLine(Caption(s, 55) + u' ' + view.probeClockText);
    PrintLine(Caption(s, 48) + u' ' + view.pcClockText + QStringLiteral("  ") + view.utcOffsetText
              + QStringLiteral("  ") + view.zoneNameText);
    PrintLine(Caption(s, 77) + QStringLiteral(": ") + GpsText(s, view));
}

// The faster probes hide the method options; the command line keeps the
// probe's own method there rather than whatever a window last showed.
void KeepProbeMethod(const ApplicationState& s, SettingsTabView& view)
{
    // Only Algorithm values 0 and 1 map to a method; any other value leaves the view's options as
    // they were loaded.
    if (view.methodVisible || (s.Algorithm != 0 && s.Algorithm != 1))
        return;
    view.optionA = s.Algorithm == 0;
    view.optionAC = s.Algorithm == 1;
}

// A value outside the field's rule is not refused. SettingsFieldAfterChange gives the text that
// will actually be written, a warning shows both bounds, and the returned text replaces the one in
// the view.
bool SetNumberField(SettingsNumberField field, const QString& name, const QString& value, QString& text, QString& problem)
{
    if (!IsWholeNumber(value))
        return Problem(problem, QStringLiteral("%1=%2: not a whole number").arg(name, value));
    text = SettingsFieldAfterChange(field, value);
    if (text != value)
        std::fprintf(stderr, "kestrelgauge-cli: %s=%s is outside %d..%d: %s is written\n", qPrintable(name),
                     qPrintable(value), RuleOf(field).minimum, RuleOf(field).maximum, qPrintable(text));
    return true;
}

bool SetMethod(const ApplicationState& s, const QString& value, SettingsTabView& view, QString& problem)
{
    const QString method = value.toUpper();
    if (method != QLatin1String("A") && method != QLatin1String("AC"))
        return Problem(problem, QStringLiteral("method=%1: choose A or AC").arg(value));
    // When the method options are hidden, a method assignment is an error, so it is not silently
    // dropped.
    if (!view.methodVisible)
        return Problem(problem, QStringLiteral("the measuring method is chosen only on probes at 19200 baud (this one talks at %1)")
                             .arg(s.BaudRate));
    view.optionA = method == QLatin1String("A");
    view.optionAC = !view.optionA;
    return true;
}

bool SetGps(const QString& value, SettingsTabView& view, QString& problem)
{
    // Accepts "UTC+3", "utc - 5" or "UTC+03:00"; the only minutes allowed are ":00".
    static const QRegularExpression offset(QStringLiteral("^UTC\\s*([+-])\\s*(\\d{1,2})(:00)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!view.gpsEnabled)
        return Problem(problem, QStringLiteral("this probe has no GPS time synchronisation"));
    if (value.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        view.gpsTicked = false;
        return true;
    }
    const QRegularExpressionMatch match = offset.match(value);
    // A value that does not match gets 99 hours, so it fails the same range check as "UTC+13".
    const int hours = match.hasMatch() ? match.captured(2).toInt() : 99;
    if (hours > 12)
        return Problem(problem, QStringLiteral("gps=%1: give off or UTC+HH:00 / UTC-HH:00 from -12 to +12 hours").arg(value));
    view.gpsTicked = true;
    // The index counts from the UTC-zero entry. For example, "UTC-5" gives kUtcZeroIndex - 5 and
    // "UTC+3" gives kUtcZeroIndex + 3.
    view.utcIndex = kUtcZeroIndex + (match.captured(1) == QLatin1String("-") ? -hours : hours);
    return true;
}

bool ApplySetting(const ApplicationState& s, const Assignment& a, SettingsTabView& view, QString& problem)
{
    const auto& [name, value] = a;
    if (name == QLatin1String("alarm"))
        return SetNumberField(SettingsNumberField::AlarmLimit, name, value, view.alarmLimitText, problem);
    if (name == QLatin1String("record"))
        return SetNumberField(SettingsNumberField::RecordInterval, name, value, view.recordIntervalText, problem);
    if (name == QLatin1String("spectrum"))
        return SetNumberField(SettingsNumberField::SpectrumInterval, name, value, view.spectrumIntervalText, problem);
    if (name == QLatin1String("method"))
        return SetMethod(s, value, view, problem);
    if (name == QLatin1String("gps"))
        return SetGps(value, view, problem);
    problem = QStringLiteral("unknown setting %1 (alarm, record, spectrum, method, gps)").arg(name);
    return false;
}

// At 115200 baud the clock comes with the live data, as the Load button reads it.
void ReadProbeClockIfHidden(CliContext& ctx, SettingsTabView& view)
{
    // When the method is visible the settings read has already filled in the probe clock;
    // otherwise the "D" reply supplies it. The command's result is not checked, so on failure the
    // text shows whatever state the clock text was in before.
    if (view.methodVisible)
        return;
    ctx.link.ProbeCommand(QStringLiteral("D"));
    view.probeClockText = ProbeClockText(ctx.state);
}

std::optional<int> RefuseUnarchivedClockChange(CliContext& ctx, const QCommandLineParser& args);

int WriteSettingsFromCli(CliContext& ctx, const QCommandLineParser& args, const QList<Assignment>& assignments,
                         SettingsTabView& view)
{
    // All assignments are applied to the view before anything is sent, so one bad assignment
    // writes nothing to the probe.
    for (const Assignment& a : assignments) {
        QString problem;
        if (!ApplySetting(ctx.state, a, view, problem))
            return UsageProblem(problem);
    }
    // Writing the settings sets the probe clock too.
    if (const std::optional<int> refused = RefuseUnarchivedClockChange(ctx, args))
        return *refused;
    const SettingsWriteOutcome outcome = WriteSettings(ctx.link, view);
    if (!outcome.confirmed)
        return Fail(QStringLiteral("not written: writing the settings changes the probe and needs --yes"));
    // The settings are printed before the two acceptance checks, so the values that were sent are
    // shown even when the probe refuses them.
    PrintSettings(ctx.state, view);
    if (!outcome.userBlockOk)
        return Fail(QStringLiteral("the probe did not accept the settings: ") + QString::fromLatin1(ctx.state.ReplyText));
    if (!outcome.clockOk)
        return Fail(QStringLiteral("the probe did not accept the clock: ") + QString::fromLatin1(ctx.state.ReplyText));
    PrintLine(QStringLiteral("written; probe clock set to ") + ctx.state.RealTimeText);
    return kOk;
}

// ---------------------------------------------------------- service login

// One line from standard input; typed on a terminal it is not echoed.
std::string ReadSecretLine()
{
    // The prompt is shown only on a terminal; a password piped in from a script is read without a
    // prompt.
    std::string line;
    if (StdinIsTerminal()) {
        std::fputs("Service password: ", stderr);
        std::fflush(stderr);
    }
    {
        // The newline is printed only when echo was really turned off, to stand in for the Enter
        // key the terminal did not echo.
        const EchoOff quiet;
        std::getline(std::cin, line);
        if (quiet.Active())
            std::fputc('\n', stderr);
    }
    // A trailing carriage return from input with Windows line endings is dropped, so it does not
    // become part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Only the fixed service password opens writing from the command line: the
// per-probe code has 256 values and a script could simply try them all.
bool LogInForService(CliContext& ctx)
{
    std::string secret = ReadSecretLine();
    QString password = QString::fromLocal8Bit(secret.c_str());
    // Both copies of the password are overwritten once used, the std::string right after the
    // conversion and the QString right after the login attempt.
    std::fill(secret.begin(), secret.end(), '\0');
    SettingsStore store;
    Login login(ctx.state, ctx.frontend, store);
    const int level = login.TryLogin(password);
    password.fill(QChar(0));
    // Any level other than service access, even a successful lower login, is cancelled and counts
    // as a refusal.
    if (level == kServiceAccess)
        return true;
    login.Cancel();
    return false;
}

// ------------------------------------------------------- service params

struct ServiceName {
    const char* name;
    ServiceField field;
};

// The names are matched exactly, and they are always lower-case because CollectAssignments
// lower-cases every name. "hv" is not in this table and is handled on its own.
constexpr std::array<ServiceName, kServiceFieldCount> kServiceNames{{
    {"th1", ServiceField::Threshold1}, {"th2", ServiceField::Threshold2}, {"th3", ServiceField::Threshold3},
    {"cal-a", ServiceField::CalFactorA}, {"cal-ac", ServiceField::CalFactorAC}, {"limit", ServiceField::Limit},
    {"amplifier", ServiceField::Amplifier}, {"offset", ServiceField::Offset},
}};

QString HvText(HvSwitchState hv)
{
    switch (hv) {
    case HvSwitchState::Checked:
        return QStringLiteral("on");
    case HvSwitchState::Unchecked:
        return QStringLiteral("off");
    case HvSwitchState::Grayed:
        break;
    }
    return QStringLiteral("undetermined");
}

void PrintServiceParameters(const ApplicationState& s, const ServiceParametersView& view)
{
    // The rows follow the table order, with each field's name in the current language; the HV line
    // is added only on probes that have the switch.
    for (const ServiceName& row : kServiceNames)
        PrintLine(QStringLiteral("%1: %2").arg(ServiceFieldName(row.field, s.LanguageIndex), view.field(row.field)));
    if (s.HasHvSwitch)
        PrintLine(Caption(s, 61) + QStringLiteral(": ") + HvText(s.HvSwitch));
}

bool SetHv(ApplicationState& s, const QString& value, QString& problem)
{
    if (!s.HasHvSwitch)
        return Problem(problem, QStringLiteral("this probe has no HV switch"));
    if (value != QLatin1String("on") && value != QLatin1String("off"))
        return Problem(problem, QStringLiteral("hv=%1: give on or off").arg(value));
    // The value has already been lower-cased by the caller, so "ON" is accepted as well.
    s.HvSwitch = value == QLatin1String("on") ? HvSwitchState::Checked : HvSwitchState::Unchecked;
    return true;
}

const QString kServiceNameList = QStringLiteral("th1, th2, th3, cal-a, cal-ac, limit, amplifier, offset, hv");

const ServiceName* FindServiceName(const QString& name)
{
    for (const ServiceName& row : kServiceNames) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}

// Names are checked before the password is asked, so a typing error costs nothing.
bool ServiceNamesKnown(const QList<Assignment>& assignments, QString& problem)
{
    for (const auto& [name, value] : assignments) {
        // Every name other than "hv" must be in the table, which is what lets ApplyServiceValue
        // dereference FindServiceName without a null check.
        if (name != QLatin1String("hv") && !FindServiceName(name))
            return Problem(problem, QStringLiteral("unknown parameter %1 (%2)").arg(name, kServiceNameList));
    }
    return true;
}

bool ApplyServiceValue(ApplicationState& s, const Assignment& a, ServiceParametersView& view, QString& problem)
{
    const auto& [name, value] = a;
    if (name == QLatin1String("hv"))
        return SetHv(s, value.toLower(), problem);
    // Parameter values are only checked for the digit form here; any range check is left to
    // WriteServiceParameters.
    if (!IsWholeNumber(value))
        return Problem(problem, QStringLiteral("%1=%2: not a whole number").arg(name, value));
    view.field(FindServiceName(name)->field) = value;
    return true;
}

int WriteServiceFromCli(CliContext& ctx, const QList<Assignment>& assignments, ServiceParametersView& view)
{
    for (const Assignment& a : assignments) {
        QString problem;
        if (!ApplyServiceValue(ctx.state, a, view, problem))
            return UsageProblem(problem);
    }
    // Assignments change the view, and hv changes the state, before this single write sends them
    // to the probe.
    const ParameterWriteOutcome outcome = WriteServiceParameters(ctx.link, view);
    switch (outcome.result) {
    case ParameterWriteResult::Written:
        PrintServiceParameters(ctx.state, view);
        return kOk;
    case ParameterWriteResult::Declined:
        return Fail(QStringLiteral("not written: writing the service parameters changes the probe and needs --yes"));
    case ParameterWriteResult::Refused:
        return kFailed;  // the core has said why
    // For these two results the text in outcome.problem is printed.
    case ParameterWriteResult::NotAllowed:
    case ParameterWriteResult::Failed:
        break;
    }
    return Fail(outcome.problem);
}

// ---------------------------------------------------------------- upgrade

// The command line's face during an upgrade: everything goes to the usual
// front end, and the section gauge becomes a bar on a terminal.
class UpgradeFrontend : public Frontend, public NoWindowDisplays {
public:
    explicit UpgradeFrontend(CliFrontend& inner) : inner_(inner) {}

    // Every call except the upgrade display calls and showMessage is passed unchanged to the
    // command line's own front end.
    void appendConsole(const QString& text) override { inner_.appendConsole(text); }
    void clearConsole() override { inner_.clearConsole(); }
    void showMessage(const QString& text, MessageIcon icon, const QString& title) override
    {
        // A message would otherwise be printed on the same line as an unfinished progress bar.
        EndBar();
        inner_.showMessage(text, icon, title);
    }
    bool askYesNo(const QString& text, const QString& title) override { return inner_.askYesNo(text, title); }
    int askRecordsDialog(DownloadPhase phase, const QString& caption, const QString& first,
                         const QString& last) override
    {
        return inner_.askRecordsDialog(phase, caption, first, last);
    }
    QString askOpenFileName(const QString& title, const QString& description, const QString& pattern) override
    {
        return inner_.askOpenFileName(title, description, pattern);
    }
    QString askText(const QString& prompt, const QString& title, const QString& text, bool* cancelled) override
    {
        return inner_.askText(prompt, title, text, cancelled);
    }
    void beep(int frequencyHz, int durationMs) override { inner_.beep(frequencyHz, durationMs); }
    void showProgressWindow() override { inner_.showProgressWindow(); }
    void setProgressText(const QString& text, const QString& title) override { inner_.setProgressText(text, title); }
    void closeProgressWindow() override { inner_.closeProgressWindow(); }
    void setProgressGauge(int percent) override { inner_.setProgressGauge(percent); }
    bool takeCancelRequest() override { return inner_.takeCancelRequest(); }
    bool cancelRequestFromAnyThread() const override { return inner_.cancelRequestFromAnyThread(); }
    void showUpgradeLines(const QStringList&) override {}  // thousands of lines: the bar says enough
    void setUpgradeProgress(int percent, const GaugeColours& colours) override;
    void showUpgradePanel(bool visible) override
    {
        if (!visible)
            EndBar();
    }

private:
    void EndBar()
    {
        if (barShown_)
            std::fputc('\n', stderr);
        barShown_ = false;
    }

    CliFrontend& inner_;
    bool barShown_ = false;
};

void UpgradeFrontend::setUpgradeProgress(int percent, const GaugeColours&)
{
    // The bar is drawn only when stderr is a terminal, so redirected error output does not fill
    // with carriage-return frames.
    if (!isatty(STDERR_FILENO))
        return;
    constexpr int kWidth = 40;
    // The bar is 40 characters wide; at 50 percent, for example, 20 '#' and 20 '.' are drawn, and
    // the leading \r redraws the bar in place.
    const int filled = kWidth * percent / 100;
    std::fprintf(stderr, "\rupgrade [%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kWidth - filled), '.').c_str(), percent);
    std::fflush(stderr);
    barShown_ = true;
}

int ReportUpgrade(CliContext& ctx, const UpgradeOutcome& outcome)
{
    switch (outcome.result) {
    case UpgradeResult::Completed:
        PrintLine(QStringLiteral("upgrade complete: %1 sections written").arg(outcome.sectionsWritten));
        // Writing every section is not enough: the command fails unless the probe was found again
        // after its restart.
        if (ctx.state.ProbeFound != 1)
            return Fail(QStringLiteral("the probe did not answer after its restart"));
        PrintLine(QStringLiteral("probe found again at %1 baud").arg(ctx.state.BaudRate));
        return kOk;
    case UpgradeResult::Declined:
        return Fail(QStringLiteral("not upgraded: the upgrade rewrites the probe's program and needs --yes"));
    case UpgradeResult::SectionFailed:
        // The failed section's address is printed in upper-case hexadecimal, padded to four
        // digits, so 0x1A0 appears as "01A0".
        return Fail(QStringLiteral("upgrade stopped at section 0x%1 after %2 sections: %3")
                        .arg(QString::number(outcome.failedSectionAddress, 16).toUpper().rightJustified(4, u'0'))
                        .arg(outcome.sectionsWritten)
                        .arg(outcome.problem));
    default:
        return Fail(outcome.problem.isEmpty() ? QStringLiteral("upgrade not done") : outcome.problem);
    }
}

// The probe's clock converts the times of the records it holds: records
// the archive lacks would be read with the new clock's offset, so setting
// it waits for a download, or for --allow-unarchived.
std::optional<int> RefuseUnarchivedClockChange(CliContext& ctx, const QCommandLineParser& args)
{
    // --allow-unarchived skips the check, which also avoids asking the probe.
    if (args.isSet(QStringLiteral("allow-unarchived")))
        return std::nullopt;
    const DataDirectory data = ctx.dataDir.isEmpty() ? DataDirectory() : DataDirectory(ctx.dataDir);
    switch (ProbeHoldsUnarchivedRecords(ctx.link, data)) {
    case UnarchivedRecords::None:
        return std::nullopt;
    case UnarchivedRecords::Some:
        return Fail(QStringLiteral("the probe clock was not set: the probe holds records the archive lacks, which "
                                   "would then be read with the new clock's offset; download them first (download), "
                                   "or give --allow-unarchived"));
    case UnarchivedRecords::Unknown:
        break;
    }
    // An Unknown answer also refuses the clock change, and it adds the probe's last reply to the
    // message.
    return Fail(QStringLiteral("the probe clock was not set: whether the archive holds the probe's records could not "
                               "be checked (") + QString::fromLatin1(ctx.state.ReplyText).trimmed()
                + QStringLiteral("); give --allow-unarchived to set it all the same"));
}

}  // namespace

int RunSettings(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional)
{
    QList<Assignment> assignments;
    QString problem;
    // The assignments are parsed before the probe is searched for, so a typing error is reported
    // without using the serial port.
    if (!CollectAssignments(args, positional, assignments, problem))
        return UsageProblem(problem);
    if (!ctx.FindProbe())
        return kFailed;
    SettingsTabView view;
    if (!EnterSettingsTab(ctx.link, view))
        return Fail(QStringLiteral("the probe did not answer: ") + QString::fromLatin1(ctx.state.ReplyText));
    KeepProbeMethod(ctx.state, view);
    // With no assignments the command only reads the settings; with any assignment it writes them,
    // which also sets the probe clock.
    if (!assignments.isEmpty())
        return WriteSettingsFromCli(ctx, args, assignments, view);
    ReadProbeClockIfHidden(ctx, view);
    PrintSettings(ctx.state, view);
    return kOk;
}

int RunServiceParams(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional)
{
    QList<Assignment> assignments;
    QString problem;
    if (!CollectAssignments(args, positional, assignments, problem) || !ServiceNamesKnown(assignments, problem))
        return UsageProblem(problem);
    // The password is asked only when something will be written, and before the probe is searched
    // for. A plain listing needs no login.
    if (!assignments.isEmpty() && !LogInForService(ctx))
        return Fail(QStringLiteral("writing the service parameters needs the service password"));
    if (!ctx.FindProbe())
        return kFailed;
    ServiceParametersView view;
    if (!LoadServiceParameters(ctx.link, view).Ok())
        return Fail(QStringLiteral("the probe did not send its service parameters: ") + QString::fromLatin1(ctx.state.ReplyText));
    if (assignments.isEmpty()) {
        PrintServiceParameters(ctx.state, view);
        return kOk;
    }
    return WriteServiceFromCli(ctx, assignments, view);
}

int RunClock(CliContext& ctx, const QCommandLineParser& args)
{
    if (!ctx.FindProbe())
        return kFailed;
    ApplicationState& s = ctx.state;
    // With --sync, the PC's current time is put into RealTimeText and then sent with the "t"
    // command; the unarchived-records check comes first, because it can refuse the change.
    if (args.isSet(QStringLiteral("sync"))) {
        if (const std::optional<int> refused = RefuseUnarchivedClockChange(ctx, args))
            return *refused;
        s.RealTimeText = PcClockText(SystemPcClock().Now());
        if (!ctx.link.ProbeCommand(QStringLiteral("t")).Ok())
            return Fail(QStringLiteral("the probe did not accept the clock: ") + QString::fromLatin1(s.ReplyText));
        PrintLine(QStringLiteral("probe clock set to ") + s.RealTimeText);
    }
    // The clock is read back in every case, with "T" at 19200 baud and "D" at other rates, so a
    // sync also shows the time the probe now reports.
    if (!ctx.link.ProbeCommand(s.BaudRate == 19200 ? QStringLiteral("T") : QStringLiteral("D")).Ok())
        return Fail(QStringLiteral("the probe did not tell its clock: ") + QString::fromLatin1(s.ReplyText));
    PrintLine(Caption(s, 55) + u' ' + ProbeClockText(s));
    PrintLine(Caption(s, 48) + u' ' + PcClockText(SystemPcClock().Now()) + QStringLiteral("  ")
              + UtcOffsetLabel(SystemPcClock().StandardBiasMinutes()));
    return kOk;
}

int RunUpgrade(CliContext& ctx, const QCommandLineParser&, const QStringList& positional)
{
    // positional holds the command word and exactly one file; anything else gets the short usage
    // text.
    if (positional.size() != 2)
        return UsageProblem(QStringLiteral("usage: upgrade FILE.hex [--yes]"));
    const QString path = positional.at(1);
    // A file the image cannot hold is refused before any port is opened.
    const FirmwareFile file = ReadFirmwareFile(path, ctx.state.LanguageIndex);
    if (!file.usable())
        return Fail(LocalText(100, ctx.state.LanguageIndex) + file.problem);
    if (!ctx.FindProbe())
        return kFailed;
    // A separate ProbeLink is built around the wrapping front end, so the upgrade's progress and
    // messages go through the bar logic, while the state, port and directory are shared with the
    // context.
    UpgradeFrontend frontend(ctx.frontend);
    ProbeLink link(ctx.state, frontend, ctx.comm, ctx.directory);
    return ReportUpgrade(ctx, UpgradeFirmwareFromFile(link, path));
}

}  // namespace kestrel::cli
