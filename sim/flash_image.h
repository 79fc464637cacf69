#pragma once
// The program memory the bootloader writes: erased (0xFF) until sections arrive.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kestrel::sim {

class FlashImage {
public:
    static constexpr int kSize = 33001;
    static constexpr int kSectionSize = 128;

    FlashImage() { erase(); }
    void erase() { bytes_ = QByteArray(kSize, static_cast<char>(0xFF)); }
    // Bytes that fall beyond the image are dropped, as the memory ends there.
    void writeSection(uint32_t address, const QByteArray& section);
    bool saveTo(const QString& path) const;
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

}  // namespace kestrel::sim
