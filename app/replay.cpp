#include "app/replay.h"

#include <algorithm>
#include <cstdio>

#include "app/json_fields.h"
#include "app/powerup_replay.h"
#include "board/board.h"

namespace ambrel::app {

bool ParseHeader(const std::string& json, RecordHeader* out) {
    std::string kind, v;
    if (!Field(json, "kind", &kind) || kind != "header") return false;
    RecordHeader h;
    if (!Field(json, "version", &v) || !Int(v, &h.version)) return false;
    if (!Field(json, "seed", &v) || v.empty() || v.size() > 20 || v.find_first_not_of("0123456789") != std::string::npos)
        return false;
    h.seed = std::stoull(v);
    Field(json, "ads", &h.ads);
    Field(json, "store", &h.store);
    h.offline = Field(json, "offline", &v) && v == "true";
    *out = h;
    return true;
}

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
    if (!Field(json, "numbers", &v) || !Ints(v, &m.numbers) || m.numbers.empty()) return false;
    if (!Field(json, "turns", &v) || !Int(v, &m.turns) || m.turns < 0 || m.turns > 5) return false;
    if (!Field(json, "column", &v) || !Int(v, &m.column) || m.column < 0 || m.column >= Board::kColumns) return false;
    const std::pair<const char*, int*> ints[] = {{"scoreBefore", &m.scoreBefore}, {"scoreAfter", &m.scoreAfter},
                                                 {"coinsBefore", &m.coinsBefore}, {"coinsAfter", &m.coinsAfter}};
    for (auto [key, dest] : ints)
        if (!Field(json, key, &v) || !Int(v, dest)) return false;
    *out = m;
    return true;
}

bool ReadRecord(const std::string& path, Record* out, std::string* error) {
    // Plain stdio: streams would link the runtime's whole locale machinery into the game.
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    bool read = f != nullptr;
    if (f) {
        char buf[16384];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        read = !std::ferror(f);
        std::fclose(f);
    }
    if (!read) {
        *error = "cannot read the record " + path;
        return false;
    }
    Record r;
    long number = 0;
    bool header = false;
    for (size_t from = 0; from < text.size();) {
        size_t nl = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, nl - from);
        from = nl + 1;
        ++number;
        if (line.empty()) continue;
        const std::string where = path + " line " + std::to_string(number);
        if (!header) {
            if (!ParseHeader(line, &r.header)) {
                *error = where + " is not a move record's header";
                return false;
            }
            if (r.header.version != RecordHeader::kVersion) {
                *error = where + ": record version " + std::to_string(r.header.version) + " is not " +
                         std::to_string(RecordHeader::kVersion);
                return false;
            }
            header = true;
            continue;
        }
        RecordStep step;
        RecordHeader another;
        if (ParseMoveLine(line, &step.move)) {
            step.kind = RecordStep::Kind::Move;
        } else if (ParsePowerUpLine(line, &step.powerUp)) {
            step.kind = RecordStep::Kind::PowerUp;
        } else if (ParseHeader(line, &another)) {
            *error = where + ": the record holds a second game (records append); replay one game per file";
            return false;
        } else {
            *error = where + " is neither a move nor a power-up use";
            return false;
        }
        r.steps.push_back(std::move(step));
    }
    if (!header) {
        *error = path + " is empty, not a move record";
        return false;
    }
    *out = std::move(r);
    return true;
}

std::string BoardPicture(const std::string& boardText) {
    auto b = Board::FromText(boardText);
    if (!b) return boardText + "\n";
    std::string out;
    for (int y = Board::kRows - 1; y >= 0; --y) {
        out += "  ";
        for (int x = 0; x < Board::kColumns; ++x) {
            int n = b->At(x, y);
            out += !Board::IsCell(x, y) ? ' ' : n == 0 ? '.' : n >= Board::kBomb ? 'B' : static_cast<char>('0' + n);
            out += ' ';
        }
        out += '\n';
    }
    return out;
}

namespace {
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

bool ReplayCheck::Moved(const MoveLine& line, std::string* report) {
    const std::string what = "move " + std::to_string(moves_ + 1);
    if (next_ >= record_.steps.size() || record_.steps[next_].kind != RecordStep::Kind::Move) {
        *report = what + " was played where the record has " + (next_ >= record_.steps.size() ? "nothing more" : "a power-up use");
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
    const std::string what = "power-up use " + std::to_string(powerUps_ + 1) + " (" + line.powerup + ")";
    if (next_ >= record_.steps.size() || record_.steps[next_].kind != RecordStep::Kind::PowerUp) {
        *report = what + " happened where the record has " + (next_ >= record_.steps.size() ? "nothing more" : "a move");
        return false;
    }
    const PowerUpLine& r = record_.steps[next_].powerUp;
    if (line.powerup != r.powerup || line.after != r.after || line.scoreAfter != r.scoreAfter ||
        line.coinsAfter != r.coinsAfter) {
        *report = Difference(what, r.after, r.scoreAfter, r.coinsAfter, line.after, line.scoreAfter, line.coinsAfter);
        return false;
    }
    ++next_;
    ++powerUps_;
    return true;
}

bool ReplayCheck::Offered(const std::string& shape, const std::vector<int>& numbers, std::string* report) const {
    if (next_ >= record_.steps.size() || record_.steps[next_].kind != RecordStep::Kind::Move) return true;
    const MoveLine& r = record_.steps[next_].move;
    if (shape == r.shape && numbers == r.numbers) return true;
    *report = "move " + std::to_string(moves_ + 1) + ": the game offers the " + shape + " " + Numbers(numbers) +
              ", the record launched the " + r.shape + " " + Numbers(r.numbers);
    return false;
}

}  // namespace ambrel::app
