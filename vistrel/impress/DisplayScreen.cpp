/*
 * Works out the size and colour depth of the screen a slide show fills. The display number comes
 * from the presentation's Display property, or from the office-wide setting when that cannot be
 * read, and showArea picks that display's area from the office's screens. The depth is read from a
 * one-pixel device the toolkit makes compatible with the screen, with 24 bits as the fallback.
 */
#include "vistrel/impress/DisplayScreen.h"

#include <com/sun/star/awt/DeviceInfo.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XDevice.hpp>

#include "platform/ui/office/Screens.h"
#include "platform/ui/office/ShowDisplay.h"

namespace lanterra::vistrel::impress {

namespace uno = css::uno;
namespace office = lanterra::ui::office;

namespace {

// A null presentation, a getPropertyValue that throws, or a Display value that is not an integer
// all fall through to the office-wide setting. Only a value that extracts is returned as it
// stands.
int displaySetting(const uno::Reference<uno::XComponentContext>& context,
                   const uno::Reference<css::beans::XPropertySet>& presentation) {
    if (presentation.is()) {
        try {
            sal_Int32 display = office::kAutomaticDisplay;
            if (presentation->getPropertyValue("Display") >>= display) return display;
        } catch (const uno::Exception&) {
        }
    }
    return office::showDisplaySetting(context);
}

// The colour depth of a device like the screen's; 24 bits when the toolkit
// cannot make one.
sal_Int32 screenDepth(const uno::Reference<uno::XComponentContext>& context) {
    constexpr sal_Int32 kTrueColour = 24;
    try {
        auto toolkit = css::awt::Toolkit::create(context);
        auto device = toolkit->createScreenCompatibleDevice(1, 1);
        if (device.is() && device->getInfo().BitsPerPixel > 0)
            return device->getInfo().BitsPerPixel;
    } catch (const uno::Exception&) {
    }
    return kTrueColour;
}

}  // namespace

std::optional<ScreenInfo> showScreen(const uno::Reference<uno::XComponentContext>& context,
                                     const uno::Reference<css::beans::XPropertySet>& presentation) {
    const auto area =
        office::showArea(office::officeScreens(), displaySetting(context, presentation));
    // Both no area at all and an area with zero or negative width or height count as "no screen",
    // so callers never get an empty size.
    if (!area || area->width <= 0 || area->height <= 0) return std::nullopt;
    ScreenInfo info;
    info.width = area->width;
    info.height = area->height;
    // The whole colour depth is carried in bitsPerPixel, so planes is always 1.
    info.bitsPerPixel = screenDepth(context);
    info.planes = 1;
    return info;
}

}  // namespace lanterra::vistrel::impress
