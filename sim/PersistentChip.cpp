#include "PersistentChip.h"

#include "resources/StringTable.h"
#include "seams/Clock.h"

#include <stdexcept>

PersistentChip::PersistentChip(std::unique_ptr<SimChip> chip, std::unique_ptr<SimStateFile> file,
                               Clock &clock)
    : chip_(std::move(chip)), file_(std::move(file)), clock_(clock),
      seenChanges_(chip_->changeCount()), savedChanges_(seenChanges_)
{
}

PersistentChip::~PersistentChip()
{
    // Nowhere to report a failure from here; the file keeps its last good state.
    if (chip_->changeCount() != savedChanges_)
        save();
}

bool PersistentChip::save()
{
    const quint64 changes = chip_->changeCount();
    if (!file_->save(*chip_, &saveError_))
        return false;
    savedChanges_ = changes;
    return true;
}

void PersistentChip::flush()
{
    if (chip_->changeCount() != savedChanges_ && !save())
        throw std::runtime_error(str(S::SimStateNotSaved).arg(path(), saveError_).toStdString());
}

void PersistentChip::setRts(bool asserted)
{
    chip_->setRts(asserted);
    const quint64 changes = chip_->changeCount();
    if (changes == seenChanges_)
        return;
    seenChanges_ = changes;
    // Only a change looks at the clock, so the bit clock between changes costs nothing more.
    // A failure here is reported by the flush at the operation's end.
    const qint64 now = clock_.counter();
    if (now - savedAt_ >= clock_.frequency()) {
        savedAt_ = now;
        save();
    }
}
