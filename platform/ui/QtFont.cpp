/*
 * Maps a font named by a Windows face and character set to an ordered list of installed families
 * for Qt. fontFamilies first substitutes a Liberation family for a known Latin face and keeps an
 * unknown non-CJK face as given. It then adds CJK families, chosen by face name or else by
 * charset, and ends with Liberation Sans and the generic sans-serif. toQFont hands the whole list
 * to QFont so Qt falls back along it, and picks a style hint from the first family.
 */
#include "platform/ui/QtFont.h"

#include <strings.h>

#include <string_view>

namespace lanterra::ui {
namespace {

// Pairs a Windows face with the installed family used in its place; several faces map to the same
// family.
struct FaceMap {
    const char* windowsFace;
    const char* family;
};
constexpr FaceMap kLatinFaces[] = {
    {"MS Sans Serif", "Liberation Sans"},  {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},          {"Tahoma", "Liberation Sans"},
    {"Verdana", "Liberation Sans"},        {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},      {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

// Selects which CJK family list is added; Latin adds none.
enum class Script { Latin, Japanese, SimplifiedChinese, TraditionalChinese, Korean };

struct CjkFace {
    const char* windowsFace;
    Script script;
};
// Faces that fix a CJK script. Such a face is never passed to Qt under its own name; only its
// script's families are.
constexpr CjkFace kCjkFaces[] = {
    {"MS UI Gothic", Script::Japanese},
    {"MS Gothic", Script::Japanese},
    {"MS PGothic", Script::Japanese},
    {"MS Mincho", Script::Japanese},
    {"MS PMincho", Script::Japanese},
    {"Meiryo", Script::Japanese},
    {"Meiryo UI", Script::Japanese},
    {"Yu Gothic", Script::Japanese},
    {"Yu Gothic UI", Script::Japanese},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",
     Script::Japanese},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", Script::Japanese},
    {"SimSun", Script::SimplifiedChinese},
    {"NSimSun", Script::SimplifiedChinese},
    {"SimHei", Script::SimplifiedChinese},
    {"Microsoft YaHei", Script::SimplifiedChinese},
    {"MingLiU", Script::TraditionalChinese},
    {"PMingLiU", Script::TraditionalChinese},
    {"Microsoft JhengHei", Script::TraditionalChinese},
    {"Gulim", Script::Korean},
    {"GulimChe", Script::Korean},
    {"Dotum", Script::Korean},
    {"Batang", Script::Korean},
    {"Malgun Gothic", Script::Korean},
};

// Case-insensitive comparison of whole names: the lengths must match first, so "MS Shell Dlg" does
// not match "MS Shell Dlg 2".
bool sameFace(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A known CJK face decides the script before the charset does, so "SimSun" with charset 128 is
// still SimplifiedChinese.
Script scriptOf(const Font& font) {
    for (const auto& face : kCjkFaces) {
        if (sameFace(font.face, face.windowsFace)) return face.script;
    }
    switch (font.charset) {
        case 128:
            return Script::Japanese;  // SHIFTJIS_CHARSET
        case 129:
            return Script::Korean;  // HANGUL_CHARSET
        case 134:
            return Script::SimplifiedChinese;  // GB2312_CHARSET
        case 136:
            return Script::TraditionalChinese;  // CHINESEBIG5_CHARSET
        default:
            return Script::Latin;
    }
}

// Families fontconfig knows for each script; the first one installed wins and
// the generic name at the end lets fontconfig choose any face with the glyphs.
QStringList cjkFamilies(Script script) {
    switch (script) {
        case Script::Japanese:
            return {"Noto Sans CJK JP", "IPAexGothic", "IPAGothic", "VL Gothic", "TakaoPGothic"};
        case Script::SimplifiedChinese:
            return {"Noto Sans CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei",
                    "AR PL UMing CN"};
        case Script::TraditionalChinese:
            return {"Noto Sans CJK TC", "AR PL UMing TW", "WenQuanYi Zen Hei"};
        case Script::Korean:
            return {"Noto Sans CJK KR", "UnDotum", "NanumGothic", "Baekmuk Gulim"};
        case Script::Latin:
            break;
    }
    return {};
}

}  // namespace

// For example, "Arial" with charset 128 gives Liberation Sans, the Japanese list and sans-serif.
// "Foo" with charset 0 gives Foo, Liberation Sans and sans-serif.
QStringList fontFamilies(const Font& font) {
    QStringList families;
    bool known = false;
    for (const auto& face : kLatinFaces) {
        if (sameFace(font.face, face.windowsFace)) {
            families << face.family;
            known = true;
        }
    }
    Script script = scriptOf(font);
    bool cjkFace = false;
    for (const auto& face : kCjkFaces) cjkFace = cjkFace || sameFace(font.face, face.windowsFace);
    if (!known && !cjkFace && !font.face.empty()) families << QString::fromStdString(font.face);
    families << cjkFamilies(script);
    // Liberation Sans is added only when no Latin substitute was found, so it comes after any
    // unknown face or CJK families.
    if (!known) families << "Liberation Sans";
    families << "sans-serif";
    // removeDuplicates keeps the first occurrence, so the order of preference survives. This
    // matters when a face given unchanged, such as "Liberation Sans", is also added later.
    families.removeDuplicates();
    return families;
}

QFont toQFont(const Font& font) {
    QFont qfont;
    QStringList families = fontFamilies(font);
    qfont.setFamilies(families);
    // The list is never empty because sans-serif is always appended. The hint follows the first
    // family, so "Courier New" gets TypeWriter, while a CJK face, led by its Noto family, gets
    // SansSerif.
    if (families.first() == "Liberation Serif") {
        qfont.setStyleHint(QFont::Serif);
    } else if (families.first() == "Liberation Mono") {
        qfont.setStyleHint(QFont::TypeWriter);
    } else {
        qfont.setStyleHint(QFont::SansSerif);
    }
    // A size of zero or below falls back to 8 points.
    qfont.setPointSize(font.size > 0 ? font.size : 8);
    // Qt would otherwise inherit the platform's default weight, which some
    // desktop themes make bold.
    qfont.setWeight(font.bold ? QFont::Bold : QFont::Normal);
    return qfont;
}

}  // namespace lanterra::ui
