#pragma once
// One shape for what went wrong, wherever it went wrong: the serial link, the
// probe database, the archive or the MQTT queue. Each keeps the last failure
// it met, and callers and front ends take the same value from all of them.

#include <QString>

#include <cstdint>

namespace kestrel {

enum class FailureSource { None, Link, Store, Archive, Queue };

struct Failure {
    FailureSource source = FailureSource::None;
    int32_t number = 0;  // the system's error number, where one is known
    QString routine;     // where it happened, as "CommOpen (CreateFile)"
    QString message;     // what happened, in plain words

    static Failure Of(FailureSource source, const QString& message) { return {source, 0, {}, message}; }
    bool Failed() const { return source != FailureSource::None; }
    QString Text() const { return message; }
};

}  // namespace kestrel
