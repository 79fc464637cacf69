#include "flash_image.h"

#include <QSaveFile>
#include <algorithm>

namespace kestrel::sim {

void FlashImage::writeSection(uint32_t address, const QByteArray& section)
{
    if (address >= static_cast<uint32_t>(kSize))
        return;
    const qsizetype count = std::min<qsizetype>(section.size(), kSize - address);
    bytes_.replace(address, count, section.left(count));
}

bool FlashImage::saveTo(const QString& path) const
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes_) == bytes_.size() && file.commit();
}

}  // namespace kestrel::sim
