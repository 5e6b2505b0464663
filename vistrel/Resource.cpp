/*
 * Looks up the add-in's message texts in the catalogue under base id plus a language offset,
 * turning the catalogue's escaped line breaks into real ones. Picks that offset from the
 * `Language` registry value. SelectLanguage sets the shared offset that the one-argument ResString
 * reads, so any text fetched before it runs is English. It also hands the matching language code
 * to Quorvex or, when Quorvex cannot be had, shows message 803.
 */
#include "vistrel/Resource.h"

#include <algorithm>
#include <limits>

#include "platform/ui/Ui.h"
#include "vistrel/QuorvexLibrary.h"
#include "vistrel/catalogue/CatalogueTable.h"
#include "vistrel/clsRegEdit.h"

namespace lanterra::vistrel {

namespace {

int32_t g_offset = kEnglish;

// The catalogue files keep line breaks as the two-character escapes "\r" and
// "\n", so that each text stays on one line of its file.
std::string expandBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash followed by any other character, or standing last, is copied unchanged;
        // "a\r\nb" as six characters becomes "a", CR, LF, "b".
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            out += text[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct NamedLanguage {
    std::string_view name;
    LanguageChoice choice;
};
constexpr NamedLanguage kLanguages[] = {
    {"JAPANESE", {kJapanese, 1}}, {"ENGLISH", {kEnglish, 0}}, {"GERMAN", {kGerman, 2}},
    {"FRENCH", {kFrench, 3}},     {"ITALIAN", {kItalian, 4}}, {"SPANISH", {kSpanish, 5}},
    {"SWEDISH", {kSwedish, 6}},
};

}  // namespace

int32_t LanguageOffsetValue() {
    return g_offset;
}

void SetLanguageOffset(int32_t offset) {
    g_offset = offset;
}

std::string ResString(int32_t id) {
    return ResString(id, g_offset);
}

std::string ResString(int32_t id, int32_t offset) {
    // The sum is taken in 64 bits so that an id near the int32 limits cannot overflow; a sum
    // outside int32 finds no text.
    const int64_t runtimeId = int64_t{id} + offset;
    if (runtimeId < std::numeric_limits<int32_t>::min() ||
        runtimeId > std::numeric_limits<int32_t>::max())
        return {};
    const auto entries = catalogue::Entries();
    // The search is binary, so catalogue::Entries() must be sorted by id; lower_bound may land on
    // a larger id, hence the equality check below.
    const auto found = std::ranges::lower_bound(entries, static_cast<int32_t>(runtimeId), {},
                                                &catalogue::Entry::id);
    if (found == entries.end() || found->id != runtimeId) return {};
    return expandBreaks(found->text);
}

LanguageChoice LanguageFromName(std::string_view name) {
    std::string upper(name);
    // Only ASCII letters fold: the names of the table are ASCII, and a
    // multi-byte character must not be cut by a locale's idea of case.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& language : kLanguages)
        if (upper == language.name) return language.choice;
    // An empty `Language` value, which is also what a missing value yields here, matches no name
    // and so also gives English with code 0.
    return {kEnglish, 0};
}

int32_t SelectLanguage() {
    clsRegEdit reg;
    reg.RegKey = HKEY_LOCAL_MACHINE;
    reg.SubKey = std::string(kVistrelKey);
    const LanguageChoice choice = LanguageFromName(reg.GetString("Language", ""));
    SetLanguageOffset(choice.offset);
    int32_t loadError = kLoadOk;
    // The offset is set before Quorvex is loaded, so the message box below already uses the chosen
    // language's texts.
    if (const QuorvexApi* pj = Quorvex(&loadError)) {
        pj->PJSetDllLanguage(choice.dllCode);
        return kLoadOk;
    }
    lanterra::ui::MessageBox box;
    box.caption = ResString(kMsgTitle);
    box.text = ResString(kMsgAppMissing);
    box.icon = lanterra::ui::Icon::Stop;
    box.topmost = true;
    lanterra::ui::ui().messageBox(box);
    return loadError;
}

}  // namespace lanterra::vistrel
