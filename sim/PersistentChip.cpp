#include "PersistentChip.h"

#include "SimStateFile.h"
#include "seams/Clock.h"

PersistentChip::PersistentChip(std::unique_ptr<SimChip> chip, const QString &path, Clock &clock)
    : chip_(std::move(chip)), path_(path), clock_(clock), seenChanges_(chip_->changeCount())
{
}

PersistentChip::~PersistentChip()
{
    save(); // nowhere to report a failure from here; the file keeps its last good state
}

bool PersistentChip::save()
{
    return SimStateFile::save(path_, *chip_);
}

void PersistentChip::setRts(bool asserted)
{
    chip_->setRts(asserted);
    const quint64 changes = chip_->changeCount();
    if (changes == seenChanges_)
        return;
    seenChanges_ = changes;
    // Only a change looks at the clock, so the bit clock between changes costs nothing more.
    const qint64 now = clock_.counter();
    if (now - savedAt_ >= clock_.frequency()) {
        savedAt_ = now;
        save();
    }
}
