// The settings form: the image page (compression, rotation of the captured
// image, animation support) that OK stores through SaveSettings, and the
// communication page. The communication page goes away when the form loads,
// because the connection is chosen by the projector search; its controls and
// their key rules stay so the page can come back.
//
// For the "Setting" command: call Show() of the connected add-in's form. It loads
// the form and shows it modeless (a form already open comes to the front);
// OK, Cancel and Escape close it. With windows, the view comes from the window
// module (inside the office, its own toolkit), or a Qt program installs it
// with InstallSettingsFormView() of vistrel/views/frmPVSetView.h (after the
// QApplication exists); headless, the form is recorded as a "dialog" event
// and answered from the scripted answers ("OK" saves, anything else cancels).
// UnloadSettingsForm() closes it without saving when the add-in goes away.
// The form reads and stores the settings it is given; the fonts it is given
// are read from the catalogue when still empty.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convoria/CaptureSupport.h"
#include "platform/ui/Ui.h"
#include "vistrel/IpAddressEntry.h"

namespace lanterra::vistrel {

namespace ui = lanterra::ui;

struct FontSettings;
struct Settings;

class frmPVSet {
  public:
    // Option indexes of the controls, in the form's order.
    enum DeviceOption : int { kOptLan = 0, kOptSerial = 1, kOptUsb = 2 };
    enum LanOption : int { kOptIpAddress = 0, kOptHostName = 1 };
    enum QualityOption : int { kOptHighCompression = 0, kOptNormal = 1, kOptHighQuality = 2 };
    enum RotationOption : int {
        kOptNoRotationChosen = -1,
        kOptDontRotate = 0,
        kOptCounterclockwise = 1,
        kOptClockwise = 2,
    };
    enum Tab : int { kCommTab = 0, kImageTab = 1 };

    static constexpr int kOptionCount = 3;
    static constexpr int kSerialPorts = 9;
    static constexpr int kUsbNumbers = 127;
    static constexpr int kNoItem = -1;
    static constexpr size_t kAddressLength = 30;
    static constexpr size_t kHostNameLength = 256;

    class View {
      public:
        virtual ~View() = default;
        // Shows the loaded form modeless; the view hands every click and key
        // to the form and shows its state again after each.
        virtual void Show(frmPVSet& form) = 0;
        virtual void Activate() = 0;
        virtual void Close() = 0;
    };

    // A control's caption and the message it comes from.
    struct ControlCaption {
        std::string_view control;  // "cmdOK", "optQuality_0", ...
        int32_t message;           // 0: a fixed text
    };
    static std::span<const ControlCaption> Captions();
    static std::string ControlText(std::string_view control);

    frmPVSet(Settings& settings, FontSettings& fonts);
    virtual ~frmPVSet() = default;
    frmPVSet(const frmPVSet&) = delete;
    frmPVSet& operator=(const frmPVSet&) = delete;

    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    const std::shared_ptr<View>& view() const { return view_; }

    // Form_Load: the settings from storage into the controls.
    void Load();
    // Shows the form modeless (loading it first unless it is open).
    void Show();
    bool shown() const { return shown_; }

    // ---- texts -----------------------------------------------------------
    // The members a view calls are virtual: a view built into a window module
    // (with its own copy of this code) then runs the add-in's own code, with
    // the add-in's catalogue language and settings.
    virtual std::string Caption() const;
    // A control's caption in the add-in's language ("cmdOK", "optQuality_0").
    virtual std::string Text(std::string_view control) const;
    // "Version 3.09": major, ".", minor with two digits.
    static std::string VersionText(int major, int minor);
    virtual std::string VersionText() const;
    // Captions of the tabs still on the strip, in order.
    virtual std::vector<std::string> TabCaptions() const;
    bool commTabPresent() const { return commTabPresent_; }
    int currentTab() const { return currentTab_; }
    std::vector<std::string> SerialPortItems() const;
    std::vector<std::string> UsbItems() const;
    const ui::Font& formFont() const { return formFont_; }
    // The font of the host name and the setting name on East Asian systems.
    const std::optional<ui::Font>& localeFont() const { return localeFont_; }

    // ---- image page --------------------------------------------------------
    int qualityOption() const { return quality_; }
    int rotationOption() const { return rotation_; }
    // Animation Support sends captures of the show's window: where none can
    // be made (on Wayland, without an X display) the check box is greyed and
    // shows off, the text below it says why, and the stored choice is kept
    // for a session that can capture.
    bool animationAvailable() const { return captureBlock_ == imgconv::CaptureBlock::None; }
    bool animationChecked() const { return animation_ && animationAvailable(); }
    // The text under the check box: what the option costs, or why it is
    // unavailable.
    virtual std::string AnimationInfoText() const;
    virtual void ClickQuality(int option);
    virtual void ClickRotation(int option);
    virtual void ClickAnimation(bool checked);

    // Stores the image page and closes the form; when the settings cannot be
    // stored, says so (message 811) and stays open.
    virtual void OK();
    virtual void Cancel();
    // A key down anywhere on the form; Escape closes it and is used up.
    bool FormKeyDown(int key);

    // ---- communication page -------------------------------------------------
    int deviceOption() const { return device_; }
    // Only the frame of the chosen device kind shows.
    bool deviceFrameVisible(int option) const { return option == device_; }
    void ClickDevice(int option);

    int lanOption() const { return lanOption_; }
    bool addressEnabled() const { return lanOption_ == kOptIpAddress; }
    bool hostNameEnabled() const { return lanOption_ == kOptHostName; }
    void ClickLanType(int option);

    IpAddressEntry& address() { return address_; }
    const IpAddressEntry& address() const { return address_; }

    const std::string& hostName() const { return hostName_; }
    void EditHostName(std::string_view text);

    const std::string& portText() const { return port_; }
    // Whether the port field takes the character.
    static bool PortKeyPress(char ch);
    // Only the digits of a pasted text are kept.
    void EditPort(std::string_view text);

    int serialPortItem() const { return serialPort_; }
    void SelectSerialPort(int item);
    int usbItem() const { return usb_; }
    void SelectUsb(int item);
    const std::string& usbListText() const { return usbList_; }
    void ClickUsbRefresh();

    const std::string& settingName() const { return settingName_; }
    bool settingNameVisible() const { return false; }

  private:
    void close();
    void addressChanged(int field);
    void fillUsbList(int count);
    void showHeadless();

    Settings& settings_;
    FontSettings& fonts_;
    std::shared_ptr<View> view_;
    bool shown_ = false;
    bool commTabPresent_ = true;
    int currentTab_ = kCommTab;
    ui::Font formFont_;
    std::optional<ui::Font> localeFont_;

    int quality_ = kOptHighCompression;
    int rotation_ = kOptDontRotate;
    bool animation_ = false;
    imgconv::CaptureBlock captureBlock_ = imgconv::CaptureBlock::None;

    int device_ = kOptLan;
    int lanOption_ = kOptIpAddress;
    IpAddressEntry address_;
    std::string hostName_;
    std::string port_;
    int serialPort_ = kNoItem;
    int usb_ = kNoItem;
    std::string usbList_;
    std::string settingName_;
};

// A program with windows that has not installed a view gets the window of its
// window module by this entry (inside the office, the office's own toolkit).
inline constexpr const char* kSettingsWindowEntry = "vistrel_make_settings_window";
using SettingsWindowEntry = frmPVSet::View*();

// Closes an open form without saving and drops its view.
void UnloadSettingsForm(frmPVSet& form);

}  // namespace lanterra::vistrel
