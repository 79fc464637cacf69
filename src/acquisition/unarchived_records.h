#pragma once
// Whether the probe holds records the lasting archive lacks. Its clock is
// about to be set: records not yet downloaded would afterwards be read with
// the new clock's offset, so they are better downloaded first.

namespace kestrel {

class ProbeLink;
class DataDirectory;

enum class UnarchivedRecords { None, Some, Unknown };

// Asks the probe who it is and what it holds (V, D), reads its newest
// record and looks for it in the archive: the records before it came with
// earlier downloads. Unknown when the probe does not answer.
UnarchivedRecords ProbeHoldsUnarchivedRecords(ProbeLink& link, const DataDirectory& data);

}  // namespace kestrel
