#pragma once

// The program's own sources read as text, for tests that check that every resource id the code
// names (a string, a picture) is one the program carries.

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kavel_source_scan {

namespace fs = std::filesystem;

inline fs::path AppSourceFolder() {
    return fs::path(KAVEL_TEST_DATA_DIR).parent_path().parent_path();
}

inline std::string ReadSource(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using Sources = std::map<fs::path, std::string>;

// The program's sources (no test's, no fuzz target's), by path.
inline const Sources& ProgramSources() {
    static const Sources sources = [] {
        Sources read;
        const fs::path root = AppSourceFolder();
        for (auto it = fs::recursive_directory_iterator(root);
             it != fs::recursive_directory_iterator(); ++it) {
            const fs::path name = it->path().filename();
            if (it->is_directory() && (name == "tests" || name == "fuzz")) {
                it.disable_recursion_pending();
                continue;
            }
            const std::string ext = it->path().extension().string();
            if (it->is_regular_file() && (ext == ".cpp" || ext == ".h"))
                read[it->path()] = ReadSource(it->path());
        }
        return read;
    }();
    return sources;
}

inline std::string Relative(const fs::path& path) {
    return fs::relative(path, AppSourceFolder()).string();
}

inline std::vector<int> NumbersIn(const std::string& text) {
    std::vector<int> numbers;
    static const std::regex number(R"(\b\d+\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi(it->str()));
    return numbers;
}

// The values a constant is defined with in the text ("kName = 12", "kName[] = {1, 2}", an enum's
// "kName = 12,"); empty when the text does not define it. Each place the name occurs is tried.
inline std::vector<int> DefinedValues(const std::string& text, const std::string& name) {
    static const std::regex definition(R"(^\s*(\[[^\]]*\])?\s*=\s*(\{[^}]*\}|\d+))");
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool wordStart =
            at == 0 ||
            !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
        const size_t end = at + name.size();
        if (!wordStart ||
            (end < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')))
            continue;
        const std::string after = text.substr(end, 400);
        std::smatch match;
        if (std::regex_search(after, match, definition)) return NumbersIn(match[2].str());
    }
    return {};
}

// The argument texts of every call of the function in the text (a call's whole text between its
// parentheses); definitions and declarations are calls too, for the caller to tell apart.
inline std::vector<std::string> CallArguments(const std::string& text,
                                              const std::string& function) {
    std::vector<std::string> calls;
    const std::string opening = function + "(";
    for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
        if (at > 0 &&
            (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
            continue;
        int depth = 0;
        size_t end = at + opening.size();
        for (; end < text.size(); ++end) {
            if (text[end] == '(') ++depth;
            if (text[end] == ')' && depth-- == 0) break;
        }
        calls.push_back(text.substr(at + opening.size(), end - at - opening.size()));
    }
    return calls;
}

// Whether an argument names a constant (kName, ID_NAME, Class::kName) rather than a variable.
inline bool IsConstantName(const std::string& argument) {
    static const std::regex constant(R"((\w+::)*(k[A-Z]\w*|[A-Z][A-Z0-9_]+))");
    return std::regex_match(argument, constant);
}

// The ids an argument stands for: a number, or a constant defined in the same file, its header
// or, for a class's constant, any header. Empty when it cannot be told.
inline std::vector<int> ResolveIds(const std::string& argument, const fs::path& path) {
    if (argument.empty()) return {};
    if (std::isdigit(static_cast<unsigned char>(argument[0]))) return {std::stoi(argument)};
    const std::string name = argument.substr(argument.rfind(':') + 1);
    const Sources& sources = ProgramSources();
    std::vector<int> values = DefinedValues(sources.at(path), name);
    fs::path header = path;
    header.replace_extension(".h");
    if (values.empty() && sources.count(header)) values = DefinedValues(sources.at(header), name);
    if (values.empty() && argument.find("::") != std::string::npos) {
        for (const auto& [other, otherText] : sources) {
            if (other.extension() != ".h") continue;
            values = DefinedValues(otherText, name);
            if (!values.empty()) break;
        }
    }
    return values;
}

}  // namespace kavel_source_scan
