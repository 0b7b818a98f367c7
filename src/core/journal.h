// The journal as one whole: the ride file and the seven list files, whose item
// numbers and items belong together. A change that spans them lands whole or
// not at all (see docs/data-files.md), and loading sees them in step.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/lists.h"
#include "core/rides.h"
#include "platform/file_change.h"

namespace velomar {

// Writers (menu program, import): after the folder lock is taken, before
// anything is loaded. Finishes a change that a kill, a crash or a power cut
// interrupted (its new files are complete) and removes the temporary files of
// saves that were cut short. A change record that is damaged or names other
// files than the journal's is set aside instead; the one-line warning that
// says so is returned (empty when there was none). A change whose new content
// is missing is refused (RunTimeError naming its files), nothing renamed.
std::string RecoverInterruptedChange();

// velomar recover: what the change record says and how each of its files
// stands; and the record set aside, the files left as they are (the name it
// now has, empty when there was none).
ChangeSurvey SurveyInterruptedChange();
std::string DiscardInterruptedChange();

// The whole chain and the named lists as one consistent change; currentRide
// is none afterwards, as after SaveRides. An empty chain erases the ride file.
void SaveListsAndRides(const std::vector<ListKind>& lists);

// Adds `text` (code page 437, at most 20 characters) to list `kind` before its
// "Add New Option" entry, as the ride form does. Rides that pointed at the
// entry still do: every ride of the chain (and `keptCopy`, if given) holding
// the entry's number follows it, except `forRide`, which the item is added
// for. Returns the new item's number, 0 when the list is full (200 entries);
// `ridesMoved`, if given, gets how many rides (the copy included) follow the
// entry. Saves nothing.
int AddItemBeforeEntry(ListKind kind, const std::string& text, const RideRecord* forRide,
                       RideRecord* keptCopy = nullptr, int* ridesMoved = nullptr);

// Loading without a screen, for the command line. Reader writes nothing at
// all: missing list files read as the single entry "Add New Option", a pending
// interrupted change is seen as recovery will leave it, without touching the
// files, and when a writer commits while the files are read they are read
// again, so the rides and lists never come from different changes; a change
// record that a writer would set aside is passed over with a notice. Writer
// loads like start-up (missing list files created, backup copies kept).
// Importer loads as Writer does but creates no file: a missing list reads as
// the single entry until a save writes it, so a run that stores nothing
// leaves the folder as it found it. What the menu program shows as a notice
// while loading (a list over 199 items) goes to `loadNotice` (may be null)
// instead of the screen, with every text from outside shown through
// ShownText. Rides that do not all fit in memory (or in what one load may
// take) end the load with RunTimeError: a command never goes on with part of
// the journal.
enum class JournalAccess { Reader, Writer, Importer };
void LoadJournal(JournalAccess access, void (*loadNotice)(const std::string& text));

// For a command that needs each ride once and holds none (summary): the lists
// loaded as a Reader's LoadJournal loads them, with the same view of a pending
// change, the same reading again when a writer commits meanwhile, the same
// notices and refusals; but the rides of the ride file are handed to `take`,
// a few hundred at a time in file order, instead of being linked into the
// chain (which is left as it is). `start` is called before the first ride of
// every reading, the lists of that reading loaded: a reading that turns out to
// mix two changes is followed by another from the first ride on, so whatever
// was made of the rides taken until then is to be forgotten. Nothing is held
// per ride, so neither memory nor kMostRides bounds the journal's size.
void ReadJournalRides(void (*loadNotice)(const std::string& text), const std::function<void()>& start,
                      const std::function<void(const RideRecord* rides, size_t count)>& take);

}  // namespace velomar
