#include "PersistentChip.h"

#include "SimStateFile.h"
#include "link/Clock.h"

PersistentChip::PersistentChip(std::unique_ptr<SimChip> chip, const QString &path, Clock &clock)
    : chip_(std::move(chip)), path_(path), clock_(clock), savedChanges_(chip_->changeCount())
{
}

PersistentChip::~PersistentChip()
{
    save(); // nowhere to report a failure from here; the file keeps its last good state
}

bool PersistentChip::save()
{
    savedChanges_ = chip_->changeCount();
    return SimStateFile::save(path_, *chip_);
}

void PersistentChip::setRts(bool asserted)
{
    chip_->setRts(asserted);
    if (chip_->changeCount() == savedChanges_)
        return;
    // Only a changed chip looks at the clock, so an unchanged one costs the bit clock nothing.
    const qint64 now = clock_.counter();
    if (now - savedAt_ >= clock_.frequency()) {
        savedAt_ = now;
        save();
    }
}
