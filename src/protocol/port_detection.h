#pragma once

namespace kestrel {

class ProbeLink;

// Walks the port numbers 1..256 and asks every existing port for the device
// code, at 19200 then 115200 baud, twice each. Leaves ComPort and BaudRate
// at the probe; 1 when a probe answered, else 0. Ports that did not answer
// are closed again. Refused (0) inside another search or in the middle of an
// exchange.
int DetectProbePort(ProbeLink& link);
// Runs the search and stores its result in ProbeFound; a refused search
// leaves ProbeFound as it was.
void RedetectProbe(ProbeLink& link);

}  // namespace kestrel
