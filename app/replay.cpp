/*
 * Loads a move record and checks a replayed game against it. ReadRecord takes the file line by
 * line, wants a header first and sorts every later line into a move, a power-up use or a revive,
 * kept in file order. ReplayCheck then walks those steps with next_: Offered compares the group on
 * the pad before a move, while Moved and UsedPowerUp compare the state afterwards and step on only
 * when it matches. The first difference becomes a report with both boards drawn.
 */
#include "app/replay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/json_fields.h"
#include "app/powerup_replay.h"
#include "app/options.h"
#include "board/board.h"
#include "engine/shown_text.h"

namespace ambrel::app {

// Kind, version and seed are required, the rest may be missing. The version's range is left to
// ReadRecord, which can then name the unsupported number instead of calling the line no header.
bool ParseHeader(const std::string& json, RecordHeader* out) {
    std::string kind, v;
    if (!Field(json, "kind", &kind) || kind != "header") return false;
    RecordHeader h;
    if (!Field(json, "version", &v) || !Int(v, &h.version)) return false;
    // Only digits may reach stoull, which would otherwise accept "-1" and wrap it to a huge seed,
    // or read "12x" as 12.
    if (!Field(json, "seed", &v) || v.empty() || v.size() > 20 ||
        v.find_first_not_of("0123456789") != std::string::npos)
        return false;
    h.seed = std::stoull(v);
    Field(json, "ads", &h.ads);
    Field(json, "store", &h.store);
    // Offline only when the field says exactly true; missing or anything else means online.
    h.offline = Field(json, "offline", &v) && v == "true";
    // A record without a daily field is an ordinary game, but a day that is present has to be a
    // real one.
    if (Field(json, "daily", &h.daily) && !ValidDay(h.daily)) return false;
    *out = h;
    return true;
}

// The powerup name is set here because the line itself has none; UsedPowerUp goes by the same name
// to send a played revive to Revived. Both boards must parse, and out is written only on success.
bool ParseReviveLine(const std::string& json, PowerUpLine* out) {
    std::string kind, v;
    if (!Field(json, "kind", &kind) || kind != "revive") return false;
    PowerUpLine l;
    l.powerup = "revive";
    if (!Field(json, "before", &l.before) || !Board::FromText(l.before)) return false;
    if (!Field(json, "after", &l.after) || !Board::FromText(l.after)) return false;
    for (auto [key, dest] : {std::pair{"scoreBefore", &l.scoreBefore}, std::pair{"scoreAfter", &l.scoreAfter},
                             std::pair{"coinsBefore", &l.coinsBefore}, std::pair{"coinsAfter", &l.coinsAfter}})
        if (!Field(json, key, &v) || !Int(v, dest)) return false;
    *out = std::move(l);
    return true;
}

// Takes a line only when all its fields are present and in range, and leaves out alone otherwise,
// so ReadRecord can go on to try the other kinds with the same text.
bool ParseMoveLine(const std::string& json, MoveLine* out) {
    std::string kind, v;
    if (!Field(json, "kind", &kind) || kind != "move") return false;
    MoveLine m;
    int move = 0;
    if (!Field(json, "move", &v) || !Int(v, &move)) return false;
    m.move = move;
    if (!Field(json, "before", &m.before) || !Board::FromText(m.before)) return false;
    if (!Field(json, "after", &m.after) || !Board::FromText(m.after)) return false;
    if (!Field(json, "shape", &m.shape)) return false;
    // A move launches at least one tile, so an empty list is refused.
    if (!Field(json, "numbers", &v) || !Ints(v, &m.numbers) || m.numbers.empty()) return false;
    if (!Field(json, "turns", &v) || !Int(v, &m.turns) || m.turns < 0 || m.turns > 5) return false;
    if (!Field(json, "column", &v) || !Int(v, &m.column) || m.column < 0 || m.column >= Board::kColumns) return false;
    const std::pair<const char*, int*> ints[] = {{"scoreBefore", &m.scoreBefore},
                                                 {"scoreAfter", &m.scoreAfter},
                                                 {"coinsBefore", &m.coinsBefore},
                                                 {"coinsAfter", &m.coinsAfter}};
    for (auto [key, dest] : ints)
        if (!Field(json, key, &v) || !Int(v, dest)) return false;
    *out = m;
    return true;
}

namespace {
// No record line comes near this (a move's is under a kilobyte); a file without line ends
// (a device, a binary) stops here instead of filling the memory.
constexpr size_t kMaxLine = 64 * 1024;

// One line without its end; false at the end of the file. *tooLong when the line passed
// kMaxLine (what was read of it is dropped). Plain stdio: streams would link the runtime's
// whole locale machinery into the game.
bool ReadLine(std::FILE* in, std::string* line, bool* tooLong) {
    line->clear();
    *tooLong = false;
    for (;;) {
        const int c = std::getc(in);
        // A last line without a line end still counts; only an end of file with nothing collected
        // stops the reading. A read error looks the same here, which is why ReadRecord asks ferror
        // afterwards.
        if (c == EOF) return !line->empty();
        if (c == '\n') return true;
        // Tested before the character is added: a line of exactly 65536 characters passes, and the
        // next character makes it too long. The rest of that line stays unread, so the caller has
        // to stop there.
        if (line->size() >= kMaxLine) {
            *tooLong = true;
            return true;
        }
        line->push_back(static_cast<char>(c));
    }
}
}  // namespace

// Builds the record in a local and moves it to out at the end; on failure out is unchanged and
// *error holds the reason.
bool ReadRecord(const std::string& path, Record* out, std::string* error) {
    const std::string shown = eng::ShownPath(path);
    std::error_code ec;
    // Asked first because fopen can open a folder for reading on Linux, and the failure would then
    // show only at the first read. With ec the check does not throw; a path it cannot examine goes
    // on to fopen, which gives the reason.
    if (std::filesystem::is_directory(path, ec)) {
        *error = shown + " is a folder, not a move record";
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in) {
        *error = "cannot read the record " + shown + ": " + std::strerror(errno);
        return false;
    }
    Record r;
    long number = 0;
    bool header = false;
    bool tooLong = false;
    std::string line;
    while (ReadLine(in.get(), &line, &tooLong)) {
        // Blank lines are counted though they are skipped, so the number in a message matches what
        // an editor shows.
        ++number;
        const std::string where = shown + " line " + std::to_string(number);
        if (tooLong) {
            *error = where + " is longer than any record line (" + std::to_string(kMaxLine) +
                     " characters); not a move record";
            return false;
        }
        if (line.empty()) continue;
        if (!header) {
            if (!ParseHeader(line, &r.header)) {
                *error = where + " is not a move record's header";
                return false;
            }
            if (r.header.version < RecordHeader::kOldestVersion || r.header.version > RecordHeader::kVersion) {
                *error = where + ": record version " + std::to_string(r.header.version) + " is not one of " +
                         std::to_string(RecordHeader::kOldestVersion) + " to " + std::to_string(RecordHeader::kVersion);
                return false;
            }
            header = true;
            continue;
        }
        RecordStep step;
        RecordHeader another;
        // The order matters little for valid lines, as each parser insists on its own marker. A
        // revive is accepted from version 2 on; in a version 1 record it falls through to the last
        // message. The header is tried only to explain a file that holds two games.
        if (ParseMoveLine(line, &step.move)) {
            step.kind = RecordStep::Kind::Move;
        } else if (ParsePowerUpLine(line, &step.powerUp)) {
            step.kind = RecordStep::Kind::PowerUp;
        } else if (r.header.version >= 2 && ParseReviveLine(line, &step.powerUp)) {
            step.kind = RecordStep::Kind::Revive;
        } else if (ParseHeader(line, &another)) {
            *error = where + ": the record holds a second game (records append); replay one game per file";
            return false;
        } else {
            *error = where + " is neither a move, a power-up use nor a revive";
            return false;
        }
        r.steps.push_back(std::move(step));
    }
    // Comes before the header test, or a file that failed on its first read would be reported as
    // empty.
    if (std::ferror(in.get())) {
        *error = "cannot read the record " + shown + ": " + std::strerror(errno);
        return false;
    }
    if (!header) {
        *error = shown + " is empty, not a move record";
        return false;
    }
    *out = std::move(r);
    return true;
}

// Draws the highest y first, so the picture stands upright. Text that is not a board is returned
// as it is, which keeps a report useful even then.
std::string BoardPicture(const std::string& boardText) {
    auto b = Board::FromText(boardText);
    if (!b) return boardText + "\n";
    std::string out;
    for (int y = Board::kRows - 1; y >= 0; --y) {
        out += "  ";
        for (int x = 0; x < Board::kColumns; ++x) {
            int n = b->At(x, y);
            // Places outside the board are blank, empty cells a dot, and values from kBomb up a B;
            // others become their digit, so 3 gives '3'. Blanks keep the columns lined up.
            out += !Board::IsCell(x, y) ? ' ' : n == 0 ? '.' : n >= Board::kBomb ? 'B' : static_cast<char>('0' + n);
            out += ' ';
        }
        out += '\n';
    }
    return out;
}

namespace {
// Joins with commas and no spaces: 2 and 3 give "2,3", and an empty list gives an empty string.
std::string Numbers(const std::vector<int>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}

std::string Difference(const std::string& what, const std::string& recordedBoard, int recordedScore, int recordedCoins,
                       const std::string& playedBoard, int playedScore, int playedCoins) {
    return what + " differs from the record\nrecorded: score " + std::to_string(recordedScore) + ", coins " +
           std::to_string(recordedCoins) + "\n" + BoardPicture(recordedBoard) + "replayed: score " +
           std::to_string(playedScore) + ", coins " + std::to_string(playedCoins) + "\n" + BoardPicture(playedBoard);
}
}  // namespace

namespace {
// Words for the mismatch reports; an index past the last step means the game went on longer than
// the record.
std::string WhatIsAt(const Record& record, size_t i) {
    if (i >= record.steps.size()) return "nothing more";
    switch (record.steps[i].kind) {
        case RecordStep::Kind::Move: return "a move";
        case RecordStep::Kind::PowerUp: return "a power-up use";
        case RecordStep::Kind::Revive: return "a revive";
    }
    return "nothing more";
}
}  // namespace

// The report counts moves alone, while next_ counts steps of every kind: after three moves and one
// hammer, next_ is 4 and the coming move is "move 4". A mismatch advances neither counter.
bool ReplayCheck::Moved(const MoveLine& line, std::string* report) {
    const std::string what = "move " + std::to_string(moves_ + 1);
    if (next_ >= record_.steps.size() || record_.steps[next_].kind != RecordStep::Kind::Move) {
        *report = what + " was played where the record has " + WhatIsAt(record_, next_);
        return false;
    }
    const MoveLine& r = record_.steps[next_].move;
    if (line.after != r.after || line.scoreAfter != r.scoreAfter || line.coinsAfter != r.coinsAfter) {
        *report = Difference(what, r.after, r.scoreAfter, r.coinsAfter, line.after, line.scoreAfter, line.coinsAfter);
        return false;
    }
    ++next_;
    ++moves_;
    return true;
}

bool ReplayCheck::UsedPowerUp(const PowerUpLine& line, std::string* report) {
    // The recorder hands revives out in the same list as power-up uses, so they are told apart
    // here, before the step's kind is tested.
    if (line.powerup == "revive") return Revived(line, report);
    const std::string what = "power-up use " + std::to_string(powerUps_ + 1) + " (" + line.powerup + ")";
    if (next_ >= record_.steps.size() || record_.steps[next_].kind != RecordStep::Kind::PowerUp) {
        *report = what + " happened where the record has " + WhatIsAt(record_, next_);
        return false;
    }
    const PowerUpLine& r = record_.steps[next_].powerUp;
    // Turns and column matter for a hint; for other uses both sides hold -1 and compare equal.
    if (line.powerup != r.powerup || line.after != r.after || line.scoreAfter != r.scoreAfter ||
        line.coinsAfter != r.coinsAfter || line.turns != r.turns || line.column != r.column) {
        *report = Difference(what, r.after, r.scoreAfter, r.coinsAfter, line.after, line.scoreAfter, line.coinsAfter);
        return false;
    }
    ++next_;
    ++powerUps_;
    return true;
}

bool ReplayCheck::Revived(const PowerUpLine& line, std::string* report) {
    const std::string what = "revive " + std::to_string(revives_ + 1);
    if (next_ >= record_.steps.size() || record_.steps[next_].kind != RecordStep::Kind::Revive) {
        *report = what + " happened where the record has " + WhatIsAt(record_, next_);
        return false;
    }
    const PowerUpLine& r = record_.steps[next_].powerUp;
    if (line.after != r.after || line.scoreAfter != r.scoreAfter || line.coinsAfter != r.coinsAfter) {
        *report = Difference(what, r.after, r.scoreAfter, r.coinsAfter, line.after, line.scoreAfter, line.coinsAfter);
        return false;
    }
    ++next_;
    ++revives_;
    return true;
}

// Changes no counter, so it can be asked repeatedly before a launch. When the next step is not a
// move there is nothing to hold the group against yet: a replace, for one, may still change it.
bool ReplayCheck::Offered(const std::string& shape, const std::vector<int>& numbers, std::string* report) const {
    if (next_ >= record_.steps.size() || record_.steps[next_].kind != RecordStep::Kind::Move) return true;
    const MoveLine& r = record_.steps[next_].move;
    // Numbers are compared in order, so the same tiles in other places count as a different group.
    if (shape == r.shape && numbers == r.numbers) return true;
    *report = "move " + std::to_string(moves_ + 1) + ": the game offers the " + shape + " " + Numbers(numbers) +
              ", the record launched the " + r.shape + " " + Numbers(r.numbers);
    return false;
}

}  // namespace ambrel::app
