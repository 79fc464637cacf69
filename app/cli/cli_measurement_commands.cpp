// measurement add|list|show|edit|delete and calibration set|show: where,
// for whom and by whom a probe measured, and what its laboratory certified.
#include "archive/archive.h"
#include "archive/archive_time.h"
#include "archive/measurements.h"
#include "cli_context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrel::cli {

namespace {

using archive::Calibration;
using archive::Measurement;
using archive::MeasurementBook;

// The options a measurement's text fields are given with, and the field each fills.
struct TextOption {
    const char* name;
    QString Measurement::*field;
};
const TextOption kTextOptions[] = {
    {"site", &Measurement::site},       {"building", &Measurement::building},
    {"floor", &Measurement::floor},     {"room", &Measurement::room},
    {"position", &Measurement::position}, {"client", &Measurement::client},
    {"conditions", &Measurement::conditions}, {"deviations", &Measurement::deviations},
    {"notes", &Measurement::notes},     {"recommendation", &Measurement::recommendation},
    {"mitigation", &Measurement::mitigation},
};
const struct {
    const char* name;
    QString archive::Operator::*field;
} kOperatorOptions[] = {
    {"operator", &archive::Operator::name},
    {"company", &archive::Operator::company},
    {"licence", &archive::Operator::licence},
};

QString Value(const QCommandLineParser& args, const char* name)
{
    return args.value(QString::fromLatin1(name));
}

bool IsSet(const QCommandLineParser& args, const char* name)
{
    return args.isSet(QString::fromLatin1(name));
}

// A time option into `out`; false after saying what is wrong. A placement
// is a time: a date alone would start it at midnight, and the hours
// discarded after placement would discard the wrong hours.
bool ReadTime(const QCommandLineParser& args, const char* name, bool isEnd, QDateTime* out)
{
    if (!IsSet(args, name))
        return true;
    QString problem;
    const std::optional<QDateTime> t =
        archive::ParseGivenTime(QString::fromLatin1(name), Value(args, name), isEnd, false, &problem);
    if (!t) {
        Fail(problem);
        return false;
    }
    *out = *t;
    return true;
}

// The options given change `m`; the others leave it as it is (edit).
bool ApplyOptions(const QCommandLineParser& args, Measurement& m)
{
    for (const TextOption& o : kTextOptions) {
        if (IsSet(args, o.name))
            m.*o.field = Value(args, o.name);
    }
    for (const auto& o : kOperatorOptions) {
        if (IsSet(args, o.name))
            m.by.*o.field = Value(args, o.name);
    }
    if (IsSet(args, "purpose")) {
        const std::optional<archive::Purpose> purpose = archive::PurposeOfKey(Value(args, "purpose"));
        if (!purpose || *purpose == archive::Purpose::Unspecified) {
            Fail(QStringLiteral("--purpose takes screening, long-term, post-mitigation or workplace"));
            return false;
        }
        m.purpose = *purpose;
    }
    if (IsSet(args, "discard-hours")) {
        bool ok = false;
        m.discardHours = Value(args, "discard-hours").toInt(&ok);
        if (!ok) {
            Fail(QStringLiteral("--discard-hours takes whole hours, 0 to %1").arg(archive::kMaximumDiscardHours));
            return false;
        }
    }
    return ReadTime(args, "from", false, &m.from) && ReadTime(args, "to", true, &m.to)
        && ReadTime(args, "closed-since", false, &m.closedSince);
}

QString TimeText(const QDateTime& t)
{
    return t.isValid() ? archive::IsoWithOffset(t) : QString();
}

QJsonObject MeasurementJson(const Measurement& m)
{
    QJsonObject o{{QStringLiteral("id"), m.id},
                  {QStringLiteral("serial"), m.serial},
                  {QStringLiteral("from"), TimeText(m.from)},
                  {QStringLiteral("to"), TimeText(m.to)},
                  {QStringLiteral("purpose"), archive::PurposeKey(m.purpose)},
                  {QStringLiteral("closed_since"), TimeText(m.closedSince)},
                  {QStringLiteral("discard_hours"), m.discardHours},
                  {QStringLiteral("created"), TimeText(m.created)}};
    for (const TextOption& t : kTextOptions)
        o.insert(QString::fromLatin1(t.name), m.*t.field);
    for (const auto& t : kOperatorOptions)
        o.insert(QString::fromLatin1(t.name), m.by.*t.field);
    return o;
}

void PrintJson(const QJsonValue& value)
{
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    PrintLine(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
}

// A value on one line of a listing: a line break or a tab in it would
// start a row or a column of its own.
QString OneLine(QString text)
{
    text.replace(u'\\', QLatin1String("\\\\"));
    text.replace(u'\n', QLatin1String("\\n"));
    text.replace(u'\r', QLatin1String("\\r"));
    text.replace(u'\t', QLatin1String("\\t"));
    return text;
}

// "name: value" lines of every field that holds something.
void PrintMeasurement(const Measurement& m)
{
    const QJsonObject o = MeasurementJson(m);
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString value = it.value().isDouble() ? QString::number(it.value().toInteger()) : it.value().toString();
        if (!value.isEmpty())
            PrintLine(QStringLiteral("%1: %2").arg(it.key(), OneLine(value)));
    }
}

QString ListLine(const Measurement& m)
{
    QStringList where;
    for (const QString& part : {m.site, m.building, m.floor, m.room})
        if (!part.isEmpty())
            where.append(part);
    return QStringLiteral("%1\t%2\t%3\t%4\t%5")
        .arg(m.id)
        .arg(OneLine(m.serial), TimeText(m.from), TimeText(m.to), OneLine(where.join(QStringLiteral(", "))));
}

std::optional<qint64> IdArgument(const QStringList& positional)
{
    bool ok = false;
    const qint64 id = positional.value(2).toLongLong(&ok);
    if (ok && id > 0)
        return id;
    Fail(QStringLiteral("the measurement's ID (measurement list shows them) follows the action"));
    return std::nullopt;
}

// A probe the archive does not know is a wrong value (exit 2) wherever it is given.
std::optional<int> UnknownProbe(archive::Archive& archive, const QString& serial)
{
    if (archive.HasProbe(serial))
        return std::nullopt;
    if (!archive.LastFailure().Text().isEmpty())
        return Fail(archive.LastFailure().Text());
    Fail(QStringLiteral("the archive holds no probe %1 (archive probes lists them)").arg(serial));
    return kUsage;
}

// What add and edit refuse alike, with the same exit status.
std::optional<int> WrongMeasurement(archive::Archive& archive, const Measurement& m)
{
    if (const QString problem = archive::MeasurementProblem(m); !problem.isEmpty())
        return Fail(problem), kUsage;
    return UnknownProbe(archive, m.serial);
}

int AddMeasurement(archive::Archive& archive, MeasurementBook& book, const QCommandLineParser& args)
{
    Measurement m;
    m.serial = args.value(QStringLiteral("serial"));
    if (!ApplyOptions(args, m))
        return kUsage;
    if (const std::optional<int> wrong = WrongMeasurement(archive, m))
        return *wrong;
    const std::optional<qint64> id = book.Add(m);
    if (!id)
        return Fail(book.LastFailure().Text());
    PrintLine(QString::number(*id));
    return kOk;
}

int ListMeasurements(MeasurementBook& book, const QCommandLineParser& args)
{
    QVector<Measurement> list;
    if (!book.List(args.value(QStringLiteral("serial")), &list))
        return Fail(book.LastFailure().Text());
    if (args.isSet(QStringLiteral("json"))) {
        QJsonArray array;
        for (const Measurement& m : list)
            array.append(MeasurementJson(m));
        PrintJson(array);
        return kOk;
    }
    for (const Measurement& m : list)
        PrintLine(ListLine(m));
    return kOk;
}

int ChangeMeasurement(archive::Archive& archive, MeasurementBook& book, const QCommandLineParser& args,
                      const QString& action, qint64 id)
{
    bool missing = false;
    std::optional<Measurement> m = book.Find(id, &missing);
    if (!m) {
        Fail(book.LastFailure().Text());
        return missing ? kUsage : kFailed;
    }
    if (action == QLatin1String("show")) {
        if (args.isSet(QStringLiteral("json")))
            PrintJson(MeasurementJson(*m));
        else
            PrintMeasurement(*m);
        return kOk;
    }
    if (action == QLatin1String("delete"))
        return book.Remove(id) ? kOk : Fail(book.LastFailure().Text());
    if (args.isSet(QStringLiteral("serial")))
        m->serial = args.value(QStringLiteral("serial"));
    if (!ApplyOptions(args, *m))
        return kUsage;
    if (const std::optional<int> wrong = WrongMeasurement(archive, *m))
        return *wrong;
    return book.Update(*m) ? kOk : Fail(book.LastFailure().Text());
}

bool ReadDate(const QCommandLineParser& args, const char* name, QDate* out)
{
    if (!IsSet(args, name))
        return true;
    *out = QDate::fromString(Value(args, name), Qt::ISODate);
    if (out->isValid())
        return true;
    Fail(QStringLiteral("--%1 %2 is not a date (2026-03-01)").arg(QLatin1String(name), Value(args, name)));
    return false;
}

int SetCalibration(archive::Archive& archive, MeasurementBook& book, const QCommandLineParser& args)
{
    Calibration c;
    c.serial = args.value(QStringLiteral("serial"));
    c.laboratory = Value(args, "lab");
    c.certificate = Value(args, "certificate");
    if (!ReadDate(args, "date", &c.date) || !ReadDate(args, "due", &c.due))
        return kUsage;
    if (IsSet(args, "uncertainty")) {
        bool ok = false;
        c.uncertaintyPercent = Value(args, "uncertainty").remove(u'%').toDouble(&ok);
        if (!ok)
            return Fail(QStringLiteral("--uncertainty takes a percentage (10 or 7.5)")), kUsage;
    }
    if (const QString problem = archive::CalibrationProblem(c); !problem.isEmpty())
        return Fail(problem), kUsage;
    if (const std::optional<int> unknown = UnknownProbe(archive, c.serial))
        return *unknown;
    return book.SetCalibration(c) ? kOk : Fail(book.LastFailure().Text());
}

QString DateText(const QDate& d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

int ShowCalibration(MeasurementBook& book, const QCommandLineParser& args)
{
    const QString serial = args.value(QStringLiteral("serial"));
    const std::optional<Calibration> c = book.CalibrationOf(serial);
    if (!c) {
        if (!book.LastFailure().Text().isEmpty())
            return Fail(book.LastFailure().Text());
        return Fail(QStringLiteral("no calibration of %1 has been entered").arg(serial));
    }
    const QJsonObject o{{QStringLiteral("serial"), c->serial},
                        {QStringLiteral("date"), DateText(c->date)},
                        {QStringLiteral("lab"), c->laboratory},
                        {QStringLiteral("certificate"), c->certificate},
                        {QStringLiteral("uncertainty"), c->uncertaintyPercent ? QJsonValue(*c->uncertaintyPercent) : QJsonValue()},
                        {QStringLiteral("due"), DateText(c->due)},
                        {QStringLiteral("past_due"), c->due.isValid() && c->due < QDate::currentDate()}};
    if (args.isSet(QStringLiteral("json"))) {
        PrintJson(o);
        return kOk;
    }
    for (const char* key : {"serial", "date", "lab", "certificate", "uncertainty", "due", "past_due"}) {
        const QJsonValue v = o.value(QLatin1String(key));
        const QString text = v.isBool() ? (v.toBool() ? QStringLiteral("yes") : QStringLiteral("no"))
                             : v.isDouble() ? QString::number(v.toDouble()) + QStringLiteral(" %")
                                            : v.toString();
        if (!text.isEmpty())
            PrintLine(QStringLiteral("%1: %2").arg(QLatin1String(key), text));
    }
    return kOk;
}

}  // namespace

int RunMeasurement(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional)
{
    static const QStringList actions{QStringLiteral("add"), QStringLiteral("list"), QStringLiteral("show"),
                                     QStringLiteral("edit"), QStringLiteral("delete")};
    const QString action = positional.value(1);
    if (!actions.contains(action)) {
        Fail(QStringLiteral("usage: measurement add|list|show ID|edit ID|delete ID (kestrelgauge-cli measurement --help)"));
        return kUsage;
    }
    if (action == QLatin1String("add") && args.value(QStringLiteral("serial")).isEmpty())
        return Fail(QStringLiteral("--serial S names the probe that measured")), kUsage;
    std::optional<qint64> id;
    if (action != QLatin1String("add") && action != QLatin1String("list") && !(id = IdArgument(positional)))
        return kUsage;
    archive::Archive archive;
    if (!OpenArchive(ctx, archive, false))
        return kFailed;
    MeasurementBook book(archive);
    if (action == QLatin1String("add"))
        return AddMeasurement(archive, book, args);
    if (action == QLatin1String("list"))
        return ListMeasurements(book, args);
    return ChangeMeasurement(archive, book, args, action, *id);
}

int RunCalibration(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional)
{
    const QString action = positional.value(1);
    if (action != QLatin1String("set") && action != QLatin1String("show")) {
        Fail(QStringLiteral("usage: calibration set|show --serial S"));
        return kUsage;
    }
    if (args.value(QStringLiteral("serial")).isEmpty())
        return Fail(QStringLiteral("--serial S names the probe")), kUsage;
    archive::Archive archive;
    if (!OpenArchive(ctx, archive, action == QLatin1String("set")))
        return kFailed;
    MeasurementBook book(archive);
    return action == QLatin1String("set") ? SetCalibration(archive, book, args) : ShowCalibration(book, args);
}

}  // namespace kestrel::cli
