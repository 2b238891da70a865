# The browser extension has no store listings yet: its three store pages are build settings with
# placeholders of our own until it does. The extension help dialog (kel_dialogs) opens them, and
# shows the browsers' logos embedded from resources/.

set(KEL_EXTENSION_CHROME_URL "https://extensions.invalid/chrome" CACHE STRING
    "https address of the browser extension's page in the Chrome extension store")
set(KEL_EXTENSION_FIREFOX_URL "https://extensions.invalid/firefox" CACHE STRING
    "https address of the browser extension's page in the Firefox add-on store")
set(KEL_EXTENSION_OPERA_URL "https://extensions.invalid/opera" CACHE STRING
    "https address of the browser extension's page in the Opera add-on store")

foreach(browser CHROME FIREFOX OPERA)
  if(NOT KEL_EXTENSION_${browser}_URL MATCHES "^https://[^ \"]+$")
    message(FATAL_ERROR "KEL_EXTENSION_${browser}_URL must be an https:// address, not '${KEL_EXTENSION_${browser}_URL}'")
  endif()
endforeach()

target_link_libraries(kel_dialogs PRIVATE kel_resources_data)
target_compile_definitions(kel_dialogs PRIVATE
  KEL_EXTENSION_CHROME_URL="${KEL_EXTENSION_CHROME_URL}"
  KEL_EXTENSION_FIREFOX_URL="${KEL_EXTENSION_FIREFOX_URL}"
  KEL_EXTENSION_OPERA_URL="${KEL_EXTENSION_OPERA_URL}")
