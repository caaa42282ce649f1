/*
 * Turns addresses into two clipboard forms and handles animals dropped on an address, with no
 * window code. BuildAddressBlock writes an archive of title, count and objects, and
 * BuildAddressText writes tab-separated text. DropAnimalsOnAddress reads an animal block with the
 * same title, count and objects layout. It hands the tattoos to the wizard callback, or gives one
 * known animal an event from the New Event callback and then updates the views.
 */
#include "document/core/address_commands.h"

#include "platform/archive.h"
#include "platform/host.h"
#include "records/event.h"
#include "records/sheep.h"

namespace {
constexpr unsigned IDS_SHEEP_NOT_IN_FLOCK = 51;
}  // namespace

std::vector<uint8_t> BuildAddressBlock(const WString& title, const std::vector<CAddress*>& addresses) {
    std::vector<uint8_t> block;
    // The count is written as a fixed 32-bit value, so a reader can take it back as uint32_t.
    CArchive ar(block, CArchive::store);
    ar << WStringView(title);
    ar << uint32_t(addresses.size());
    for (CAddress* address : addresses) ar.WriteObject(address);
    return block;
}

WString BuildAddressText(const std::vector<CAddress*>& addresses) {
    // The text starts with U+FEFF even when there are no addresses; a row with cells A and B then
    // adds A, a tab, B and CR LF.
    WString text(1, u'\xFEFF');
    for (CAddress* address : addresses) {
        const std::vector<WString> cells = address->GetListRow();
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i) text += u'\t';
            text += cells[i];
        }
        text += u"\r\n";
    }
    return text;
}

void DropAnimalsOnAddress(CSheepDoc& doc, std::span<const uint8_t> block, const WString& addressKey,
                          const CAnimalDropActions& actions, CDocView* sender) {
    CArchive ar(block);
    WString title;
    uint32_t count = 0;
    ar >> title >> count;
    std::vector<WString> tattoos;
    // Each animal is read in full just to get its tattoo, so a damaged block throws here, before
    // any action runs.
    for (uint32_t i = 0; i < count; ++i) {
        auto dropped = MakeRef<CSheep>();
        dropped->Serialize(ar);
        tattoos.push_back(dropped->GetTattoo());
    }
    // A count of zero also goes to the wizard, with an empty list.
    if (count != 1) {
        if (actions.multiEvent) actions.multiEvent(tattoos);
        return;
    }
    const CRefPtr<CSheep> sheep(doc.FindSheep(tattoos[0]));
    if (!sheep) {
        CvlMessageBox(IDS_SHEEP_NOT_IN_FLOCK);
        return;
    }
    if (!actions.addEvent) return;
    CRefPtr<CEvent> event = actions.addEvent(sheep.Get(), addressKey);
    if (!event) return;
    sheep->AddEvent(event.Get(), true);  // a refused event throws and stays ours
    // The reference gives up the event only after AddEvent has succeeded.
    event.Detach();
    doc.UpdateAllViews(sender, HINT_SHEEP, sheep.Get());
}
