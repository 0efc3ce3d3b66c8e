#include "MemoryReader.h"

quint8 MemoryReader::read(int address)
{
    if (!pages_ || !link_.codePages())
        return link_.ReadTargetByte(address);
    const int page = address / Link::kCodePageBytes;
    if (page != page_) {
        link_.ReadCodePage(page, bytes_);
        page_ = page;
    }
    return bytes_[address % Link::kCodePageBytes];
}

quint8 MemoryReader::confirm(int address, quint8 read)
{
    if (!link_.quick() || confirmed_)
        return read;
    confirmed_ = true;
    link_.recheckCts();
    page_ = -1;
    return this->read(address);
}
