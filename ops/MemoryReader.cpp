#include "MemoryReader.h"

#include <algorithm>

quint8 MemoryReader::read(int address)
{
    if (!pages_ || !link_.codePages()) {
        if (address < first_ || address >= first_ + count_) {
            const int wanted = std::min({link_.readBatch(), end_ - address, Link::kCodePageBytes});
            first_ = address;
            count_ = std::max(1, wanted);
            link_.ReadTargetBytes(first_, count_, bytes_);
        }
        return bytes_[address - first_];
    }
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
    count_ = 0;
    return this->read(address);
}
