#pragma once
// The data of each reply at the positions the program reads them. Each
// function gives the body (echoed command letter, then the data); the frame
// is cut or zero-padded to the body size of the command table.

#include "model_rules.h"
#include "probe_model.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kestrel::sim {

QByteArray IdentityBody(const QString& deviceCode, const QString& firmware);
QByteArray SerialBody(const QByteArray& serial);
QByteArray LiveBody(const LiveValues& live, int baudRate);
QByteArray ClockBody(int64_t seconds);
QByteArray RecordBody(const std::optional<Record>& record, int baudRate);
QByteArray RecordBlockBody(const QList<std::optional<Record>>& records);
QByteArray SpectrumBody(const std::optional<Spectrum>& spectrum);
QByteArray SpectrumBlockBody(const QList<std::optional<Spectrum>>& spectra);
QByteArray ServiceBody(const ServiceBlock& service, uint16_t alarmLimit, bool withHvLetter);
QByteArray UserBody(const UserBlock& user, uint16_t alarmLimit, bool withGps);
// Commands that only confirm: the code, then "OK" as far as there is room.
QByteArray ConfirmationBody(const QString& code);

// "@", length field, body fitted to the command's size: the unprotected reply frame.
QByteArray ReplyFrame(const QString& code, const QByteArray& body, const ModelRules& rules, bool spectrumBlockZero = false);

}  // namespace kestrel::sim
