#pragma once
// How the report writes its figures, times and texts in its language and
// unit, shared by the parts of the report.

#include "archive/measurements.h"
#include "archive/report_rules.h"
#include "archive/report_texts.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace kestrel::picture {

struct ReportRoom;

inline const QColor kWarning(0xb0, 0x30, 0x00);

inline QLocale LocaleOf(int language)
{
    static const QLocale::Language languages[] = {QLocale::Czech, QLocale::English, QLocale::German, QLocale::Italian};
    QLocale locale(languages[language >= 0 && language < 4 ? language : 1]);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

struct Formats {
    QLocale locale;
    archive::ConcentrationUnit unit;
    int language;

    QString Number(double v, int decimals) const { return locale.toString(v, 'f', decimals); }
    QString Value(double bq) const { return Number(archive::ToUnit(bq, unit), 1); }
    QString Concentration(double bq) const { return Value(bq) + u' ' + archive::UnitName(unit); }
    QString Range(double lowBq, double highBq) const
    {
        return QStringLiteral("%1 – %2 %3").arg(Value(lowBq), Value(highBq), archive::UnitName(unit));
    }
    QString Percent(double share) const { return Number(100 * share, 1) + QStringLiteral(" %"); }
    // Each time with the offset of the clock that took it: the probe's
    // clock does not follow daylight saving.
    static QString Time(const QDateTime& t)
    {
        const int offset = t.offsetFromUtc();
        const QChar sign = offset < 0 ? u'−' : u'+';
        return QStringLiteral("%1 UTC%2%3:%4")
            .arg(t.toString(QStringLiteral("yyyy-MM-dd HH:mm")), sign)
            .arg(std::abs(offset) / 3600, 2, 10, QChar(u'0'))
            .arg(std::abs(offset) % 3600 / 60, 2, 10, QChar(u'0'));
    }
    static QString Date(const QDate& d) { return d.toString(Qt::ISODate); }
    QString Text(archive::TextId id) const { return archive::ReportText(id, language); }
};

inline QString CertificateName(const Formats& f, const archive::Calibration& c)
{
    return c.certificate.trimmed().isEmpty() ? f.Text(archive::TextId::Unknown) : c.certificate;
}

// The sentence that says one doubt about `room`'s result.
QString DoubtText(const Formats& f, const archive::Doubt& d, const ReportRoom& room);

}  // namespace kestrel::picture
