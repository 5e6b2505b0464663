/*
 * Holds the library's texts as one table in which each entry has an English and a Japanese form
 * under one id. table() builds, on first use, a map with the Japanese text under the id and the
 * English text under id + kEnglishOffset, so the offset given to the string lookup picks the
 * language. stringById copies a text out, or gives an empty string for an unknown id. formatText
 * fills a printf-style format from such a text in two vsnprintf passes, one to measure and one to
 * write. An empty format, as from an unknown id, gives empty output.
 */
#include "noticor/StringTable.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace lanterra::pjdisp {

namespace {

// One text in both languages; formats keep the same conversions in each, so one argument list fits
// either.
struct Entry {
    int id;  // the Japanese id; English is id + 4000
    // Holds printf-style conversions wherever formatText uses the entry.
    const char* english;
    const char* japanese;
};

// clang-format off
constexpr Entry kEntries[] = {
    {1, "%d %% / %s", "%d %% / %s"},
    {2, "Number of Send Blocks : %u / %u", "送信ブロック数 : %u / %u"},
    {3, "%s : %02d:%02d:%02d", "%s : %02d:%02d:%02d"},
    {4, "%s : 00:%02d:%02d", "%s : 00:%02d:%02d"},
    {5, "%s : 00:00:%02d", "%s : 00:00:%02d"},
    {6, "%s\n(%d) : %s\n\n%s", "%s\n(%d) : %s\n\n%s"},
    {200, "MS Sans Serif", "MS UI Gothic"},
    {201, "0", "128"},
    {202, "-13", "-12"},
    {1000, "Estimated Remaining Time", "残り時間の目安"},
    {1001, "Sending Complete", "送信完了"},
    {1002, "Cancel", "キャンセル"},
    {1003, "Image conversion in progress...", "画像を変換しています..."},
    {1004, "Image reading in progress...", "画像を読み込んでいます..."},
    {1005, "Host", "ホスト"},
    {1006, "Port", "ポート"},
    {1007, "Connection being made with projector...", "プロジェクターに接続しています..."},
    {1008, "Image making in progress...", "画像を作成しています..."},
    {2001, "Quorvex.dll Error", "Quorvex.dll エラー"},

    // Error box titles, one per function id (2006 + id - 1).
    {2006, "Communications Device Open", "通信デバイスのオープン"},
    {2007, "Communications Device Open Check", "通信デバイスのオープン確認"},
    {2008, "Communications Device Close", "通信デバイスのクローズ"},
    {2009, "Power Control", "電源制御"},
    {2010, "Input Terminal Control", "入力端子切替"},
    {2011, "Picture Mute Control", "映像ミュート制御"},
    {2012, "Sound Mute Control", "音声ミュート制御"},
    {2013, "OnScreen Mute Control", "オンスクリーンミュート制御"},
    {2014, "Adjustment Gain Control", "調整値の設定"},
    {2015, "Acquisition of Status", "状態の取得"},
    {2016, "Acquisition of Running Status", "動作状態の取得"},
    {2017, "Adjustment Gain Acquisition", "調整値の取得"},
    {2018, "Usage Time Acquisition", "使用時間の取得"},
    {2019, "Acquisition of Input Signal Information", "入力信号情報の取得"},
    {2020, "Acquisition of Error Information", "エラー情報の取得"},
    {2021, "Overwrite Preparation of Background Logo", "背景ロゴの書き換え準備"},
    {2022, "Overwriting the Background Logo", "背景ロゴの書き換え"},
    {2024, "Setting of the Response Timeout Time", "応答タイムアウト時間の設定"},
    {2026, "Control of error message", "エラーメッセージの制御"},
    {2027, "Sending Image", "画像の送信"},
    {2028, "Acquiring Information", "情報の取得"},
    {2029, "Deleting Image Cache File", "画像キャッシュファイルの削除"},
    {2030, "Screen Capture", "画面キャプチャー"},
    {2031, "Screen Capture Check", "画面キャプチャーの確認"},
    {2032, "Set Image Quality", "画質の設定"},
    {2033, "Communications Device Open Check ( Dialog )", "通信デバイスのオープン確認 ( ダイアログ )"},
    {2034, "Any Command", "任意コマンド"},
    {2035, "DTR", "DTR"},
    {2036, "RTS", "RTS"},
    {2038, "Acquisition of setting information", "設定情報の取得"},
    {2039, "Acquisition of information on input terminal", "入力端子情報の取得"},
    {2040, "Acquisition of input terminal name", "入力端子名の取得"},
    {2041, "Acquisition of usage hours", "使用時間情報の取得"},
    {2042, "Acquisition of equipment name", "機器名の取得"},
    {2043, "Setting equipment name", "機器名の設定"},
    {2044, "Adjustment Gain Acquisition2", "調整値の取得2"},
    {2045, "Get Logo Authority", "ロゴ権限の取得"},
    {2046, "Control of Viewer", "ビューアーの制御"},
    {2047, "Usage Lamp Time Acquisition", "ランプ使用時間の取得"},
    {2048, "Acquisition of Input Signal Information", "入力信号情報の取得"},

    // Error messages.
    {2051, "Specified COMM port is not supported.", "指定された COM ポートはサポートされていません。"},
    {2052, "Specified communications device is being used by another application.", "指定された通信デバイスは他のアプリケーションで使用中です。"},
    {2053, "Failure in the initialization of WinSock.", "WinSock の初期化に失敗しました。"},
    {2054, "Failure in creating the socket.", "ソケットの作成に失敗しました。"},
    {2055, "Failure in the address assignment of the socket.", "ソケットのアドレス割り当てに失敗しました。"},
    {2056, "Failure in detection of the host. Or, the network environment is incorrect.", "ホストの検出に失敗しました。またはネットワーク環境が正しくありません。"},
    {2057, "Failure in the connection.", "接続に失敗しました。"},
    {2058, "Failure in the selection of the synchronous input/output.", "同期入出力の選択に失敗しました。"},
    {2059, "Invalid communications device ID.", "通信デバイス ID が無効です。"},
    {2060, "2048 or more communications devices cannot be registered.", "2048 個以上の通信デバイスは登録できません。"},
    {2061, "The name-specified device name is too long.", "指定されたデバイス名が長すぎます。"},
    {2062, "The dialog cannot be displayed.", "ダイアログを表示できません。"},
    {2063, "A required file cannot be found. (Noticor.dll)", "必要なファイルが見つかりません。(Noticor.dll)"},
    {2064, "Communications device has already been closed.", "通信デバイスはすでにクローズされています。"},
    {2065, "Failure in closing the communications device.", "通信デバイスのクローズに失敗しました。"},
    {2066, "There has been specification of a communications device for which initialization processing has not been executed.", "初期化処理が行われていない通信デバイスが指定されました。"},
    {2067, "There is no projector response.", "プロジェクターから応答がありません。"},
    {2068, "A send error has occurred.", "送信エラーが発生しました。"},
    {2069, "A receive error has occurred.", "受信エラーが発生しました。"},
    {2070, "The specified file does not exist.", "指定されたファイルが存在しません。"},
    {2071, "Failure in opening the specified file.", "指定されたファイルを開けませんでした。"},
    {2072, "The image file format of the specified file is not supported.", "指定されたファイルの画像形式はサポートされていません。"},
    {2073, "The file size of the specified file is too large.", "指定されたファイルのサイズが大きすぎます。"},
    {2074, "The projector at the sending destination does not support files of the JPEG format.", "送信先のプロジェクターは JPEG 形式のファイルに対応していません。"},
    {2075, "The specified file name is too long. (Maximum of 256 bytes)", "指定されたファイル名が長すぎます。(最大 256 バイト)"},
    {2076, "Failure in the reading of the specified file.", "指定されたファイルの読み込みに失敗しました。"},
    {2077, "Failure in the overwrite processing by the projector.", "プロジェクターでの書き換え処理に失敗しました。"},
    {2078, "Processing has been suspended because the projector has made a transition to lamp cooling.", "プロジェクターがランプ冷却に移行したため、処理を中断しました。"},
    {2079, "Preparations for overwriting are not completed.", "書き換えの準備が完了していません。"},
    {2080, "The specified argument is wrong.", "指定された引数が正しくありません。"},
    {2081, "An error occurred in the conversion of the specified file.", "指定されたファイルの変換でエラーが発生しました。"},
    {2082, "No more cache files can be created.", "これ以上キャッシュファイルを作成できません。"},
    {2083, "The connected projector does not have an image cache function.", "接続されたプロジェクターには画像キャッシュ機能がありません。"},
    {2084, "The connected projector does not have an image file receiving function.", "接続されたプロジェクターには画像ファイル受信機能がありません。"},
    {2085, "A required file cannot be found. (Convoria.dll)", "必要なファイルが見つかりません。(Convoria.dll)"},
    {2086, "It is not executed the capture process.", "キャプチャー処理が実行されていません。"},
    {2087, "Insufficient memory.", "メモリーが不足しています。"},
    {2088, "Writing to the specified file is not possible.", "指定されたファイルに書き込めません。"},
    {2089, "The specified HoktKey is being used by another process.", "指定されたホットキーは他のプロセスで使用されています。"},
    {2090, "Previously executed capture function being processed.", "前回実行したキャプチャー機能が処理中です。"},
    {2091, "Failure in controlling the communications device.", "通信デバイスの制御に失敗しました。"},
    {2092,
     "\nThe connection environment might be experiencing technical difficulties, or\n"
     "you may need to adjust IP address settings.\n"
     "Please make sure that IP Adress is spelled correctly.",
     "\n接続環境に問題が発生しているか、\n"
     "IP アドレスの設定を見直す必要があるかもしれません。\n"
     "IP アドレスが正しく入力されているか確認してください。"},
    {2093, "Different Passcode", "パスコードが違います"},
};
// clang-format on

const std::unordered_map<int, const char*>& table() {
    // The map is built once, on first use, and never deleted, so lookups still work while other
    // statics are torn down.
    static const auto* map = [] {
        auto* m = new std::unordered_map<int, const char*>;
        // Id 1002 puts "キャンセル" under 1002 and "Cancel" under 1002 + kEnglishOffset. If two keys
        // ever coincide, the later write wins.
        for (const auto& e : kEntries) {
            (*m)[e.id] = e.japanese;
            (*m)[e.id + kEnglishOffset] = e.english;
        }
        return m;
    }();
    return *map;
}

}  // namespace

// An unknown id gives an empty string instead of failing; formatText then also gives empty output.
std::string stringById(int id) {
    auto it = table().find(id);
    return it == table().end() ? std::string() : std::string(it->second);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Arguments must match the format's conversions; the format comes from the table, not from the
// caller's data.
std::string formatText(const std::string& format, ...) {
    // An empty format returns early, so no vsnprintf call is made on it.
    if (format.empty()) return {};
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass consumes its va_list, so it uses a copy and the second pass keeps the
    // original.
    va_copy(copy, args);
    // With a null buffer and size 0, vsnprintf only counts the bytes needed, without the
    // terminator. "%d %% / %s" with 25 and "f.txt" counts 12.
    int n = std::vsnprintf(nullptr, 0, format.c_str(), copy);
    va_end(copy);
    std::string out;
    // A negative count from a format error, or 0, leaves the output empty.
    if (n > 0) {
        // One extra byte for the terminating null that vsnprintf writes.
        std::vector<char> buffer(size_t(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format.c_str(), args);
        // The n counted bytes are kept and the terminator is left out.
        out.assign(buffer.data(), size_t(n));
    }
    va_end(args);
    return out;
}
#pragma GCC diagnostic pop

}  // namespace lanterra::pjdisp
