/*
 * Turns a device's records into text and back. stateText lets each record append its entries to
 * one StateWriter; applyStateText parses line by line and gives each entry to the first record
 * whose key fits. saveState and loadState wrap these two around a file. Loading stops at the first
 * bad line and entries before it stay loaded, so a failed load can leave the device partly
 * changed.
 */
#include "sim/state_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tarvik::sim {

void StateWriter::put(std::string_view key, ByteView data) {
    text_ += key;
    text_ += ' ';
    text_ += toHex(data, "");
    text_ += '\n';
}

void StateWriter::put(std::string_view key, unsigned index, ByteView data) {
    text_ += key;
    text_ += ' ';
    text_ += std::to_string(index);
    text_ += ' ';
    text_ += toHex(data, "");
    text_ += '\n';
}

std::optional<StateEntry> parseStateLine(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos) {
            break;
        }
        // At the last word end is npos; substr clips the huge length to the rest of the line, and
        // at then moves to the line's size to stop the loop.
        const std::size_t end = line.find_first_of(" \t\r", start);
        words.push_back(line.substr(start, end - start));
        at = end == std::string_view::npos ? line.size() : end;
    }
    if (words.size() < 2 || words.size() > 3) {
        return std::nullopt;
    }
    StateEntry entry;
    entry.key = words[0];
    if (words.size() == 3) {
        unsigned index = 0;
        const auto [end, ec] =
            std::from_chars(words[1].data(), words[1].data() + words[1].size(), index);
        // The whole word has to be a number: 12 passes, while 12x stops from_chars early and is
        // refused, as is a value too large for unsigned.
        if (ec != std::errc{} || end != words[1].data() + words[1].size()) {
            return std::nullopt;
        }
        entry.index = index;
    }
    // The bytes are the last word in both the two-word and the three-word form.
    auto data = fromHex(words.back());
    if (!data) {
        return std::nullopt;
    }
    entry.data = std::move(*data);
    return entry;
}

std::string stateText(const Device& device) {
    StateWriter writer;
    for (const auto& record : device.records()) {
        record->save(writer);
    }
    return "# tarvik-device-sim records\n" + writer.text();
}

std::string applyStateText(Device& device, std::string_view text) {
    std::size_t line_no = 0;
    std::size_t at = 0;
    // at may equal the size: for the letter a plus a newline, size 2, the second pass sees an
    // empty line and skips it, then at becomes 3 and the loop ends.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++line_no;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos || line.front() == '#') {
            continue;
        }
        const auto entry = parseStateLine(line);
        if (!entry) {
            return "line " + std::to_string(line_no) + ": not a state entry";
        }
        Record* owner = nullptr;
        for (const auto& record : device.records()) {
            const std::string_view key = record->key();
            const std::string_view name = entry->key;
            // The dot keeps a key from claiming a name that merely begins with it: key tax takes
            // tax and tax.rate, but not taxes.
            if (name == key ||
                (name.starts_with(key) && name.size() > key.size() && name[key.size()] == '.')) {
                owner = record.get();
                break;
            }
        }
        if (owner == nullptr) {
            return "line " + std::to_string(line_no) + ": no record named " + entry->key;
        }
        if (!owner->load(*entry)) {
            return "line " + std::to_string(line_no) + ": bad " + entry->key + " entry";
        }
    }
    return {};
}

bool saveState(const Device& device, const std::string& path, std::string& error) {
    // Write a new file and rename it over the old one, so a crash never leaves half a file.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::out | std::ios::trunc);
        out << stateText(device);
        if (!out) {
            error = "cannot write " + temp;
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path;
        return false;
    }
    return true;
}

bool loadState(Device& device, const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    error = applyStateText(device, text.str());
    if (!error.empty()) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace tarvik::sim
