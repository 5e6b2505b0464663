/*
 * Reads the slide show's display setting from the office's Impress configuration, in the form
 * showArea and presenterArea take. Any failure along the way ends at kAutomaticDisplay: a provider
 * that throws, an access that does not come back as a name access, a missing key, or a value that
 * is not an integer.
 */
#include "platform/ui/office/ShowDisplay.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>

#include "platform/ui/office/Screens.h"

namespace lanterra::ui::office {

namespace uno = css::uno;

int showDisplaySetting(const uno::Reference<uno::XComponentContext>& context) {
    try {
        auto provider = css::configuration::theDefaultProvider::get(context);
        css::beans::NamedValue path("nodepath",
                                    uno::Any(rtl::OUString("/org.openoffice.Office.Impress/Misc")));
        uno::Sequence<uno::Any> arguments(1);
        arguments.getArray()[0] <<= path;
        // UNO_QUERY_THROW turns an access without XNameAccess into an exception, which the empty
        // catch below maps to the automatic setting.
        uno::Reference<css::container::XNameAccess> misc(
            provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess",
                                                  arguments),
            uno::UNO_QUERY_THROW);
        sal_Int32 display = kAutomaticDisplay;
        // When the stored value is not an integer, >>= yields false, so the function goes on to
        // the same fallback.
        if (misc->getByName("Display") >>= display) return display;
    } catch (const uno::Exception&) {
    }
    return kAutomaticDisplay;
}

}  // namespace lanterra::ui::office
