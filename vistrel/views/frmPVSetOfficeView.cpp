// The settings form as the office's own toolkit draws it, for the add-in
// inside the office's process: the image page, the version, OK and Cancel.
// Built into the office module; frmPVSet finds it by its entry.
#include <string>
#include <type_traits>

#include "platform/ui/QtEntry.h"
#include "platform/ui/office/Form.h"
#include "vistrel/frmPVSet.h"

namespace lanterra::vistrel {

namespace {

using ui::office::Form;
using ui::office::Place;

// Joins a control name and an index, e.g. ("optQuality", 2) gives "optQuality_2". Show and refresh
// use the same names to reach the same controls.
std::string indexed(const char* control, int index) {
    return std::string(control) + "_" + std::to_string(index);
}

// Every callback captures the frmPVSet given to Show by reference, so that form must outlive the
// Form built here.
class SettingsForm : public frmPVSet::View {
  public:
    void Show(frmPVSet& form) override {
        // Each Show builds a new Form; assigning to form_ destroys any earlier one.
        form_ = std::make_unique<Form>(form.Caption(), 232, 200);
        Form& f = *form_;
        auto tabs = form.TabCaptions();
        // The group takes only the last tab caption, or an empty caption when there are none.
        f.addGroup("tabPVSetting", Place{4, 4, 224, 170}, tabs.empty() ? "" : tabs.back());
        f.addGroup("fraQuality", Place{10, 16, 212, 46}, form.Text("fraQuality"));
        for (int i = 0; i < frmPVSet::kOptionCount; ++i) {
            const std::string name = indexed("optQuality", i);
            // The radio reports its index to the form and then redraws every check, because the
            // form decides which option ends up chosen.
            f.addRadio(name, Place{18, 26 + 11 * i, 196, 10}, form.Text(name), [this, &form, i] {
                form.ClickQuality(i);
                refresh(form);
            });
        }
        f.addGroup("fraPortRait", Place{10, 66, 212, 46}, form.Text("fraPortRait"));
        for (int i = 0; i < frmPVSet::kOptionCount; ++i) {
            const std::string name = indexed("optPortRait", i);
            f.addRadio(name, Place{18, 76 + 11 * i, 196, 10}, form.Text(name), [this, &form, i] {
                form.ClickRotation(i);
                refresh(form);
            });
        }
        f.addGroup("fraAnimation", Place{10, 116, 212, 54}, form.Text("fraAnimation"));
        f.addCheck("chkAnimation", Place{18, 126, 196, 10}, form.Text("chkAnimation"),
                   [&form](bool on) { form.ClickAnimation(on); });
        f.addLabel("lblAnimeInfo", Place{18, 138, 200, 30}, form.AnimationInfoText(), true);
        f.addLabel("lblVer", Place{8, 182, 100, 10}, form.VersionText());
        // The form may close itself inside these: nothing of the view is
        // touched after them.
        f.addButton(
            "cmdOK", Place{124, 180, 50, 14}, form.Text("cmdOK"), [&form] { form.OK(); }, true);
        f.addButton("cmdCancel", Place{178, 180, 50, 14}, form.Text("cmdCancel"),
                    [&form] { form.Cancel(); });
        // Closing the window counts as Cancel, so the form decides what happens next.
        f.onClose([&form] { form.Cancel(); });
        // refresh runs before show so that the first drawn state already matches the form.
        refresh(form);
        f.show();
    }

    void Activate() override {
        if (form_) form_->toFront();
    }

    void Close() override {
        if (form_) form_->hide();
    }

  private:
    // Copies the form's current choices into the controls, looking each one up by the names used
    // in Show.
    void refresh(const frmPVSet& form) {
        for (int i = 0; i < frmPVSet::kOptionCount; ++i) {
            form_->setChecked(indexed("optQuality", i), form.qualityOption() == i);
            form_->setChecked(indexed("optPortRait", i), form.rotationOption() == i);
        }
        form_->setChecked("chkAnimation", form.animationChecked());
        form_->setEnabled("chkAnimation", form.animationAvailable());
    }

    std::unique_ptr<Form> form_;
};

}  // namespace

}  // namespace lanterra::vistrel

// The static_assert keeps this function's type identical to SettingsWindowEntry, so a caller that
// finds the entry by that type gets a matching signature.
LANTERRA_QT_ENTRY lanterra::vistrel::frmPVSet::View* vistrel_make_settings_window() {
    return new lanterra::vistrel::SettingsForm;
}
static_assert(
    std::is_same_v<decltype(vistrel_make_settings_window), lanterra::vistrel::SettingsWindowEntry>);
