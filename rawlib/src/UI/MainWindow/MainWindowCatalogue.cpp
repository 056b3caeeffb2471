// The catalogue of the main window's actions, in creation order: the order inside each group is
// the order in which menus and tool bars built from the group show the actions, and the
// registration order is the order of the shortcut editor's rows.
#include "UI/Kit/DorrinMainWindow.h"

#include "Globals/Globals.h"
#include "Utilities/Product.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>

namespace {
using W = DorrinMainWindow;

// Bits that buildCatalogue tests one by one, so they combine with |. The colour menu rows carry 2
// | 4 | 8 = 14: name, shown text and key are all taken literally, and the action is still
// registered because bit 1 is clear. The plain colour rows carry 1 | 2 = 3.
enum EntryFlags {
    Unregistered = 1, // no key and not registered: the tool-bar twin of a registered entry
    NameAsIs = 2,     // the name is not translated
    TextAsIs = 4,     // the shown text is not translated
    KeyAsIs = 8,      // the key text is not translated
};

// One action, or one separator, as plain constant data. The macros below fill the fields by
// position, so a field that is added, removed or moved here has to be changed in each of them too.
// Texts are stored untranslated, because the table is set up without regard to the language;
// buildCatalogue translates them when it runs.
struct Entry {
    // An enumerator of DorrinMainWindow held as an int; buildCatalogue casts it back for
    // createAction. Its numeric value matters for the region tools and for the cursor tools' menu
    // twins, which are reached by arithmetic on the id.
    int id;
    int group;
    // Where a cursor tool has a menu twin, both are registered, so the twin gets a name of its
    // own: "Pan Menu" beside "Pan". What the user reads is then set by the shown text, "Pan" for
    // both.
    const char* name;
    const char* shown; // null: the name
    // Parsed as a key sequence in native form, after translation unless KeyAsIs is set. It is
    // ignored when a standard key is given.
    const char* key;   // key text; null: none (or a standard key)
    // Takes precedence over the key text and lets the platform decide which keys are meant. NoStd
    // marks a row without one.
    QKeySequence::StandardKey standard;
    int flags;
};

// Must stay the value that buildCatalogue compares with when it chooses between the standard key
// and the key text; otherwise rows written with E would lose their text keys.
constexpr QKeySequence::StandardKey NoStd = QKeySequence::UnknownKey;
// A separator needs only its group. The empty name just fills the field: buildCatalogue handles
// the row before it looks at any text.
#define SEP(g) {W::ACT_SEPARATOR, W::g, "", nullptr, nullptr, NoStd, 0}
// The W:: prefix is added here because the table stands outside the class, where its enumerators
// need qualifying. The Unstack row, for example, becomes {W::ACT_UNSTACK, W::GROUP_STACK,
// "UnStack", "Unstack", "CTRL+K", NoStd, 0}.
#define E(id, g, name, shown, key, flags) {W::id, W::g, name, shown, key, NoStd, flags}
// For rows with a platform key: the last argument is the bare StandardKey name, such as Save.
// There is no way to pass a shown text or flags, so these rows show their name, are translated and
// are registered.
#define S(id, g, name, standard) {W::id, W::g, name, nullptr, nullptr, QKeySequence::standard, 0}

// A text that is to be translated has to be wrapped in QT_TRANSLATE_NOOP with the DorrinMainWindow
// context, the one tr() looks in; a bare literal would not be collected for translation. Texts
// used as they are need the matching flag instead. The cursor tools' plain rows have to stand
// before their _MENU rows, because the menu row is wired to the plain action as soon as it is
// built. A separator's place among its group's rows is its place in the menu.
const Entry kCatalogue[] = {
    E(ACT_FULL_SCREEN, GROUP_SCREEN, QT_TRANSLATE_NOOP("DorrinMainWindow", "Full Screen"), nullptr, nullptr, Unregistered),
    // Not Ctrl+F: that is "-50 Temp", the partner of "+50 Temp" (Ctrl+G) as the tint steps are of
    // each other, and a key held by two actions of one window triggers neither.
    E(ACT_FULL_SCREEN_MENU, GROUP_SCREEN, QT_TRANSLATE_NOOP("DorrinMainWindow", "Full Screen"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "F11"), 0),
    E(ACT_TOGGLE_STATUS_BAR, GROUP_SCREEN, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Status Bar"), nullptr, nullptr, 0),
    E(ACT_MAGNIFIER, GROUP_VIEWERS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Magnifier"), nullptr, nullptr, Unregistered),
    E(ACT_MAGNIFIER_MENU, GROUP_VIEWERS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Magnifier Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Magnifier"), QT_TRANSLATE_NOOP("DorrinMainWindow", "`"), 0),
    E(ACT_HISTORY, GROUP_VIEWERS, QT_TRANSLATE_NOOP("DorrinMainWindow", "History"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "Ctrl+Shift+H"), 0),
    E(ACT_EXIF_VIEWER, GROUP_VIEWERS, QT_TRANSLATE_NOOP("DorrinMainWindow", "EXIF Viewer"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "E"), 0),
    E(ACT_NEXT_IMAGE, GROUP_VIEWERS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Next Image"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "]"), 0),
    E(ACT_PREVIOUS_IMAGE, GROUP_VIEWERS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Previous Image"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "["), 0),
    E(ACT_EXPOSURE_MERGE, GROUP_MERGE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Exposure Merge"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Exposure Merge..."), nullptr, 0),
    E(ACT_SINGLE_RAW_PHOTO, GROUP_MERGE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Single Raw Photo"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Single Raw Photo..."), nullptr, 0),
    E(ACT_BATCH_MERGE, GROUP_MERGE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Batch Merge"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Batch Merge..."), nullptr, 0),
    E(ACT_REVERT_TO_INITIAL_SETTINGS, GROUP_SETTINGS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Revert to Initial Settings"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Apply Initial Settings"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Ctrl+Shift+R"), 0),
    E(ACT_SET_TO_CURRENT_DEFAULT, GROUP_SETTINGS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Set to Current Default"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Apply Default Settings"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Ctrl+R"), 0),
    E(ACT_RESET_ALL_SETTINGS, GROUP_SETTINGS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Reset all settings"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Reset All Settings"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Ctrl+Alt+R"), 0),
    E(ACT_MERGE_EXTERNAL_METADATA, GROUP_SETTINGS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Merge External Metadata"), nullptr, nullptr, 0),
    SEP(GROUP_SETTINGS),
    S(ACT_HELP, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "%1 Help"), HelpContents),
    E(ACT_LEARNING_CENTER, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "%1 Learning Center"), nullptr, nullptr, 0),
    E(ACT_NEW_VERSION_FROM_CURRENT, GROUP_VERSION, QT_TRANSLATE_NOOP("DorrinMainWindow", "New Version from Current"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "Insert"), 0),
    E(ACT_NEW_VERSION_FROM_MASTER, GROUP_VERSION, QT_TRANSLATE_NOOP("DorrinMainWindow", "New Version from Master"), nullptr, nullptr, 0),
    E(ACT_NEW_VERSION_FROM_IMPORT, GROUP_VERSION, QT_TRANSLATE_NOOP("DorrinMainWindow", "New Version from Import"), nullptr, nullptr, 0),
    E(ACT_NEW_VERSION_FROM_DEFAULTS, GROUP_VERSION, QT_TRANSLATE_NOOP("DorrinMainWindow", "New Version from Defaults"), nullptr, nullptr, 0),
    SEP(GROUP_VERSION),
    S(ACT_REMOVE_VERSION, GROUP_VERSION, QT_TRANSLATE_NOOP("DorrinMainWindow", "Remove Version"), Delete),
    E(ACT_RENAME_VERSION, GROUP_VERSION, QT_TRANSLATE_NOOP("DorrinMainWindow", "Rename Version"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "F2"), 0),
    SEP(GROUP_VERSION),
    E(ACT_SHOW_MASTER_FILE_LOCATION, GROUP_VERSION, QT_TRANSLATE_NOOP("DorrinMainWindow", "Show Master File Location"), nullptr, nullptr, 0),
    S(ACT_NEW_CATALOG, GROUP_CATALOG, QT_TRANSLATE_NOOP("DorrinMainWindow", "New Catalog..."), New),
    S(ACT_OPEN_CATALOG, GROUP_CATALOG, QT_TRANSLATE_NOOP("DorrinMainWindow", "Open Catalog..."), Open),
    S(ACT_CLOSE_CATALOG, GROUP_CATALOG, QT_TRANSLATE_NOOP("DorrinMainWindow", "Close Catalog"), Close),
    SEP(GROUP_CATALOG),
    E(ACT_WRITE_STANDARD_XMP_FOR_ENTIRE_CATALOG, GROUP_CATALOG, QT_TRANSLATE_NOOP("DorrinMainWindow", "Write standard XMP for entire catalog"), nullptr, nullptr, 0),
    E(ACT_WRITE_KESTRAVON_XMP_FOR_ENTIRE_CATALOG, GROUP_CATALOG, QT_TRANSLATE_NOOP("DorrinMainWindow", "Write Kestravon XMP for entire catalog"), nullptr, nullptr, 0),
    E(ACT_STACK, GROUP_STACK, QT_TRANSLATE_NOOP("DorrinMainWindow", "Stack"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "K"), 0),
    E(ACT_UNSTACK, GROUP_STACK, QT_TRANSLATE_NOOP("DorrinMainWindow", "UnStack"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Unstack"), QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+K"), 0),
    E(ACT_ROLL_UNROLL_STACK, GROUP_STACK, QT_TRANSLATE_NOOP("DorrinMainWindow", "Roll/Unroll Stack"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+SHIFT+K"), 0),
    E(ACT_RATING_0, GROUP_RATING, QT_TRANSLATE_NOOP("DorrinMainWindow", "0 Stars"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "0"), 0),
    E(ACT_RATING_1, GROUP_RATING, QT_TRANSLATE_NOOP("DorrinMainWindow", "1 Star"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "1"), 0),
    E(ACT_RATING_2, GROUP_RATING, QT_TRANSLATE_NOOP("DorrinMainWindow", "2 Stars"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "2"), 0),
    E(ACT_RATING_3, GROUP_RATING, QT_TRANSLATE_NOOP("DorrinMainWindow", "3 Stars"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "3"), 0),
    E(ACT_RATING_4, GROUP_RATING, QT_TRANSLATE_NOOP("DorrinMainWindow", "4 Stars"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "4"), 0),
    E(ACT_RATING_5, GROUP_RATING, QT_TRANSLATE_NOOP("DorrinMainWindow", "5 Stars"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "5"), 0),
    E(ACT_RATING_0_MENU, GROUP_RATING_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "0 Stars Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "0 Stars"), nullptr, 0),
    E(ACT_RATING_1_MENU, GROUP_RATING_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "1 Star Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "1 Star"), nullptr, 0),
    E(ACT_RATING_2_MENU, GROUP_RATING_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "2 Stars Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "2 Stars"), nullptr, 0),
    E(ACT_RATING_3_MENU, GROUP_RATING_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "3 Stars Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "3 Stars"), nullptr, 0),
    E(ACT_RATING_4_MENU, GROUP_RATING_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "4 Stars Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "4 Stars"), nullptr, 0),
    E(ACT_RATING_5_MENU, GROUP_RATING_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "5 Stars Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "5 Stars"), nullptr, 0),
    E(ACT_COLOR_0, GROUP_COLOR, "0 buttColor", nullptr, nullptr, Unregistered | NameAsIs),
    E(ACT_COLOR_1, GROUP_COLOR, "1 buttColor", nullptr, nullptr, Unregistered | NameAsIs),
    E(ACT_COLOR_2, GROUP_COLOR, "2 buttColor", nullptr, nullptr, Unregistered | NameAsIs),
    E(ACT_COLOR_3, GROUP_COLOR, "3 buttColor", nullptr, nullptr, Unregistered | NameAsIs),
    E(ACT_COLOR_4, GROUP_COLOR, "4 buttColor", nullptr, nullptr, Unregistered | NameAsIs),
    E(ACT_COLOR_5, GROUP_COLOR, "5 buttColor", nullptr, nullptr, Unregistered | NameAsIs),
    E(ACT_COLOR_0_MENU, GROUP_COLOR_MENU, "0 buttColor Menu", "0 buttColor", "0", NameAsIs | TextAsIs | KeyAsIs),
    E(ACT_COLOR_1_MENU, GROUP_COLOR_MENU, "1 buttColor Menu", "1 buttColor", "1", NameAsIs | TextAsIs | KeyAsIs),
    E(ACT_COLOR_2_MENU, GROUP_COLOR_MENU, "2 buttColor Menu", "2 buttColor", "2", NameAsIs | TextAsIs | KeyAsIs),
    E(ACT_COLOR_3_MENU, GROUP_COLOR_MENU, "3 buttColor Menu", "3 buttColor", "3", NameAsIs | TextAsIs | KeyAsIs),
    E(ACT_COLOR_4_MENU, GROUP_COLOR_MENU, "4 buttColor Menu", "4 buttColor", "4", NameAsIs | TextAsIs | KeyAsIs),
    E(ACT_COLOR_5_MENU, GROUP_COLOR_MENU, "5 buttColor Menu", "5 buttColor", "5", NameAsIs | TextAsIs | KeyAsIs),
    E(ACT_NO_LABEL, GROUP_LABEL, QT_TRANSLATE_NOOP("DorrinMainWindow", "No Label"), nullptr, nullptr, 0),
    E(ACT_RED_LABEL, GROUP_LABEL, QT_TRANSLATE_NOOP("DorrinMainWindow", "Red Label"), nullptr, nullptr, 0),
    E(ACT_YELLOW_LABEL, GROUP_LABEL, QT_TRANSLATE_NOOP("DorrinMainWindow", "Yellow Label"), nullptr, nullptr, 0),
    E(ACT_GREEN_LABEL, GROUP_LABEL, QT_TRANSLATE_NOOP("DorrinMainWindow", "Green Label"), nullptr, nullptr, 0),
    E(ACT_BLUE_LABEL, GROUP_LABEL, QT_TRANSLATE_NOOP("DorrinMainWindow", "Blue Label"), nullptr, nullptr, 0),
    E(ACT_PURPLE_LABEL, GROUP_LABEL, QT_TRANSLATE_NOOP("DorrinMainWindow", "Purple Label"), nullptr, nullptr, 0),
    E(ACT_FILTER_PANEL, GROUP_FILTER, QT_TRANSLATE_NOOP("DorrinMainWindow", "Filter Panel"), nullptr, nullptr, 0),
    E(ACT_FLAG_AS_PICK, GROUP_FLAG, QT_TRANSLATE_NOOP("DorrinMainWindow", "Flag as Pick"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "."), 0),
    E(ACT_FLAG_AS_REJECT, GROUP_FLAG, QT_TRANSLATE_NOOP("DorrinMainWindow", "Flag as Reject"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", ","), 0),
    E(ACT_CLEAR_FLAG, GROUP_FLAG, QT_TRANSLATE_NOOP("DorrinMainWindow", "Clear Flag"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "/"), 0),
    E(ACT_FLAG_AS_PICK_MENU, GROUP_FLAG_MENU, "Flag as Pick Menu", QT_TRANSLATE_NOOP("DorrinMainWindow", "Flag as Pick"), nullptr, NameAsIs),
    E(ACT_FLAG_AS_REJECT_MENU, GROUP_FLAG_MENU, "Flag as Reject Menu", QT_TRANSLATE_NOOP("DorrinMainWindow", "Flag as Reject"), nullptr, NameAsIs),
    E(ACT_CLEAR_FLAG_MENU, GROUP_FLAG_MENU, "Clear Flag Menu", QT_TRANSLATE_NOOP("DorrinMainWindow", "Clear Flag"), nullptr, NameAsIs),
    E(ACT_PAN, GROUP_CURSOR, QT_TRANSLATE_NOOP("DorrinMainWindow", "Pan"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "H"), 0),
    E(ACT_PAN_MENU, GROUP_CURSOR_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Pan Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Pan"), nullptr, 0),
    E(ACT_CLICK_WHITE, GROUP_CURSOR, QT_TRANSLATE_NOOP("DorrinMainWindow", "Click White"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "I"), 0),
    E(ACT_CLICK_WHITE_MENU, GROUP_CURSOR_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Click White Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Click White"), nullptr, 0),
    E(ACT_CROP, GROUP_CURSOR, QT_TRANSLATE_NOOP("DorrinMainWindow", "Crop"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "C"), 0),
    E(ACT_CROP_MENU, GROUP_CURSOR_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Crop Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Crop"), nullptr, 0),
    E(ACT_REDEYE, GROUP_CURSOR, QT_TRANSLATE_NOOP("DorrinMainWindow", "Redeye"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Red Eye Removal"), nullptr, 0),
    E(ACT_REDEYE_MENU, GROUP_CURSOR_MENU, "Redeye Menu", QT_TRANSLATE_NOOP("DorrinMainWindow", "Redeye"), nullptr, NameAsIs),
    E(ACT_STRAIGHTENING, GROUP_CURSOR, QT_TRANSLATE_NOOP("DorrinMainWindow", "Straightening"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "S"), 0),
    E(ACT_STRAIGHTENING_MENU, GROUP_CURSOR_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Straightening Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Straightening"), nullptr, 0),
    E(ACT_BLEMISH, GROUP_CURSOR_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Blemish"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Blemish Remover"), QT_TRANSLATE_NOOP("DorrinMainWindow", "B"), 0),
    E(ACT_CIRCLE_REGION, GROUP_CURSOR_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Circle Region"), nullptr, nullptr, 0),
    E(ACT_POLYGON_REGION, GROUP_CURSOR_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Polygon Region"), nullptr, nullptr, 0),
    E(ACT_CURVE_REGION, GROUP_CURSOR_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Curve Region"), nullptr, nullptr, 0),
    E(ACT_BRUSH_REGION, GROUP_CURSOR_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Brush Region"), nullptr, nullptr, 0),
    E(ACT_BLACK_POINT_TOOL, GROUP_POINT_TOOLS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Black Point Tool"), nullptr, nullptr, 0),
    E(ACT_GREY_POINT_TOOL, GROUP_POINT_TOOLS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Grey Point Tool"), nullptr, nullptr, 0),
    E(ACT_WHITE_POINT_TOOL, GROUP_POINT_TOOLS, QT_TRANSLATE_NOOP("DorrinMainWindow", "White Point Tool"), nullptr, nullptr, 0),
    E(ACT_SLIDESHOW, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Slideshow..."), nullptr, nullptr, Unregistered),
    E(ACT_SLIDESHOW_MENU, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Slideshow... Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Slideshow..."), QT_TRANSLATE_NOOP("DorrinMainWindow", "V"), 0),
    E(ACT_TOGGLE_MULTI_IMAGE_VIEW, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Multi-Image View"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "M"), 0),
    E(ACT_LOCK_POSITION_AND_ZOOM, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Lock Position and Zoom"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "!"), 0),
    E(ACT_NEW_LIBRARY_FOLDER, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "New Library Folder..."), nullptr, nullptr, 0),
    E(ACT_EXIT, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Exit"), nullptr, nullptr, 0),
    E(ACT_PREFERENCES, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Preferences..."), nullptr, nullptr, 0),
    E(ACT_TOGGLE_ORIENTATION, GROUP_SCREEN, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Orientation"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+L"), 0),
    E(ACT_TOGGLE_LEFT_PANEL, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Left Panel"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "L"), 0),
    E(ACT_TOGGLE_RIGHT_PANEL, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Right Panel"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "R"), 0),
    E(ACT_TOGGLE_BOTH_LEFT_AND_RIGHT_PANEL, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Both Left and Right Panel"), nullptr, nullptr, 0),
    E(ACT_IMAGE_VIEW, GROUP_SCREEN, QT_TRANSLATE_NOOP("DorrinMainWindow", "Image View"), nullptr, nullptr, Unregistered),
    E(ACT_IMAGE_VIEW_MENU, GROUP_SCREEN, QT_TRANSLATE_NOOP("DorrinMainWindow", "Image View Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Image View"), QT_TRANSLATE_NOOP("DorrinMainWindow", "F6"), 0),
    E(ACT_STANDARD_VIEW, GROUP_SCREEN, QT_TRANSLATE_NOOP("DorrinMainWindow", "Standard View"), nullptr, nullptr, Unregistered),
    E(ACT_STANDARD_VIEW_MENU, GROUP_SCREEN, QT_TRANSLATE_NOOP("DorrinMainWindow", "Standard View Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Standard View"), QT_TRANSLATE_NOOP("DorrinMainWindow", "F7"), 0),
    E(ACT_THUMBNAIL_VIEW, GROUP_SCREEN, QT_TRANSLATE_NOOP("DorrinMainWindow", "Thumbnail View"), nullptr, nullptr, Unregistered),
    E(ACT_THUMBNAIL_VIEW_MENU, GROUP_SCREEN, QT_TRANSLATE_NOOP("DorrinMainWindow", "Thumbnail View Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Thumbnail View"), QT_TRANSLATE_NOOP("DorrinMainWindow", "F8"), 0),
    E(ACT_OPEN_FILE, GROUP_FILE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Open File..."), nullptr, nullptr, 0),
    E(ACT_RECENT_FILES, GROUP_FILE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Recent Files"), nullptr, nullptr, 0),
    E(ACT_DOWNLOAD, GROUP_FILE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Download..."), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+D"), 0),
    E(ACT_IMPORT_PHOTOS_FROM_FOLDER, GROUP_FILE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Import Photos from Folder..."), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+I"), 0),
    E(ACT_IMPORT_SELECTED_FILES, GROUP_FILE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Import Selected Files..."), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+SHIFT+I"), 0),
    E(ACT_QUICK_IMPORT_OF_SELECTED_FILES, GROUP_FILE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Quick Import of Selected Files"), nullptr, nullptr, 0),
    E(ACT_INSTALL_PLUGIN, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Install Plugin..."), nullptr, nullptr, 0),
    E(ACT_INSTALL_CAMERA, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Install Camera..."), nullptr, nullptr, 0),
    S(ACT_EXPORT_FILES, GROUP_OUTPUT, QT_TRANSLATE_NOOP("DorrinMainWindow", "Export Files"), Save),
    E(ACT_MAKE_A_COPY, GROUP_OUTPUT, QT_TRANSLATE_NOOP("DorrinMainWindow", "Make a Copy"), nullptr, nullptr, 0),
    E(ACT_CREATE_A_WEB_GALLERY, GROUP_OUTPUT, QT_TRANSLATE_NOOP("DorrinMainWindow", "Create a Web Gallery"), nullptr, nullptr, 0),
    E(ACT_NEW_BATCH_PRESET, GROUP_BATCH_PRESET, QT_TRANSLATE_NOOP("DorrinMainWindow", "New Batch Preset"), nullptr, nullptr, 0),
    E(ACT_TOGGLE_SOFT_PROOFING, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Soft Proofing"), nullptr, nullptr, 0),
    S(ACT_PRINT, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Print..."), Print),
    E(ACT_REFRESH_FILE_SYSTEM, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Refresh File System"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "F5"), 0),
    E(ACT_SHOW_HIDE_FLOATING_TOOLS_PANEL, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Show/Hide Floating Tools Panel"), nullptr, nullptr, 0),
    E(ACT_PAN_OVERRIDE, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Pan Override"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", " "), 0),
    E(ACT_MAINTAIN_ZOOM_WHEN_SWITCHING_IMAGES, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Maintain Zoom When Switching Images"), nullptr, nullptr, 0),
    E(ACT_TOGGLE_1TO1, GROUP_ZOOM, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle 1:1"), nullptr, nullptr, Unregistered),
    E(ACT_TOGGLE_FIT, GROUP_ZOOM, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Fit"), nullptr, nullptr, Unregistered),
    E(ACT_ZOOM_1TO1, GROUP_ZOOM_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Zoom 1:1"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+ALT+0"), 0),
    E(ACT_TOGGLE_1TO1_MENU, GROUP_ZOOM_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle 1:1 Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle 1:1"), nullptr, 0),
    E(ACT_ZOOM_TO_FIT, GROUP_ZOOM_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Zoom to Fit"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+0"), 0),
    E(ACT_TOGGLE_FIT_MENU, GROUP_ZOOM_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Fit Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Fit"), nullptr, 0),
    E(ACT_INCREASE_ZOOM, GROUP_ZOOM_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Increase Zoom"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+="), 0),
    E(ACT_DECREASE_ZOOM, GROUP_ZOOM_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Decrease Zoom"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+-"), 0),
    E(ACT_INCREASE_MAGNIFIER_ZOOM, GROUP_MAGNIFIER, QT_TRANSLATE_NOOP("DorrinMainWindow", "Increase Magnifier Zoom"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+SHIFT+="), 0),
    E(ACT_DECREASE_MAGNIFIER_ZOOM, GROUP_MAGNIFIER, QT_TRANSLATE_NOOP("DorrinMainWindow", "Decrease Magnifier Zoom"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+SHIFT+-"), 0),
    E(ACT_INCREASE_MAGNIFIER_SIZE, GROUP_MAGNIFIER, QT_TRANSLATE_NOOP("DorrinMainWindow", "Increase Magnifier Size"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+SHIFT+="), 0),
    E(ACT_DECREASE_MAGNIFIER_SIZE, GROUP_MAGNIFIER, QT_TRANSLATE_NOOP("DorrinMainWindow", "Decrease Magnifier Size"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+SHIFT+-"), 0),
    E(ACT_ADD_1_10_STOP_EV, GROUP_EXPOSURE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Add 1/10 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "+1/10 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+X"), 0),
    E(ACT_ADD_1_2_STOP_EV, GROUP_EXPOSURE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Add 1/2 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "+1/2 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+ALT+SHIFT+X"), 0),
    E(ACT_ADD_1_3_STOP_EV, GROUP_EXPOSURE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Add 1/3 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "+1/3 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+SHIFT+X"), 0),
    SEP(GROUP_EXPOSURE),
    E(ACT_SUBTRACT_1_10_STOP_EV, GROUP_EXPOSURE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Subtract 1/10 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "-1/10 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+Z"), 0),
    E(ACT_SUBTRACT_1_2_STOP_EV, GROUP_EXPOSURE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Subtract 1/2 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "-1/2 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+ALT+SHIFT+Z"), 0),
    E(ACT_SUBTRACT_1_3_STOP_EV, GROUP_EXPOSURE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Subtract 1/3 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "-1/3 Stop EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+SHIFT+Z"), 0),
    SEP(GROUP_EXPOSURE),
    E(ACT_SET_TO_0_EV, GROUP_EXPOSURE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Set to 0 EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Reset to 0 EV"), QT_TRANSLATE_NOOP("DorrinMainWindow", "SHIFT+Z"), 0),
    E(ACT_TINT_PLUS_1, GROUP_WHITE_BALANCE, QT_TRANSLATE_NOOP("DorrinMainWindow", "+1 Tint"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+SHIFT+G"), 0),
    E(ACT_TINT_MINUS_1, GROUP_WHITE_BALANCE, QT_TRANSLATE_NOOP("DorrinMainWindow", "-1 Tint"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+SHIFT+F"), 0),
    E(ACT_TEMP_PLUS_50, GROUP_WHITE_BALANCE, QT_TRANSLATE_NOOP("DorrinMainWindow", "+50 Temp"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+G"), 0),
    E(ACT_TEMP_MINUS_50, GROUP_WHITE_BALANCE, QT_TRANSLATE_NOOP("DorrinMainWindow", "-50 Temp"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "CTRL+F"), 0),
    SEP(GROUP_WHITE_BALANCE),
    E(ACT_RESET_WHITE_BALANCE, GROUP_WHITE_BALANCE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Reset White Balance"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "SHIFT+F"), 0),
    E(ACT_ROTATE_0, GROUP_ROTATE_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate 0"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate 0\u00b0"), QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+I"), 0),
    E(ACT_ROTATE_LEFT_90, GROUP_ROTATE_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate Left 90"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate Left 90\u00b0"), QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+J"), 0),
    E(ACT_ROTATE_180, GROUP_ROTATE_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate 180"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate 180\u00b0"), QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+K"), 0),
    E(ACT_ROTATE_RIGHT_90, GROUP_ROTATE_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate Right 90"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate Right 90\u00b0"), QT_TRANSLATE_NOOP("DorrinMainWindow", "ALT+M"), 0),
    E(ACT_ROTATE_CCW, GROUP_ROTATE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate CCW"), nullptr, nullptr, Unregistered),
    E(ACT_ROTATE_CW, GROUP_ROTATE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate CW"), nullptr, nullptr, Unregistered),
    E(ACT_ROTATE_CCW_MENU, GROUP_ROTATE_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate CCW Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate CCW"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Ctrl+["), 0),
    E(ACT_ROTATE_CW_MENU, GROUP_ROTATE_MENU, QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate CW Menu"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Rotate CW"), QT_TRANSLATE_NOOP("DorrinMainWindow", "Ctrl+]"), 0),
    E(ACT_TOGGLE_CLIPPING_WARNING, GROUP_NONE, QT_TRANSLATE_NOOP("DorrinMainWindow", "Toggle Clipping Warning"), nullptr, QT_TRANSLATE_NOOP("DorrinMainWindow", "W"), 0),
    E(ACT_SAVE_AS_RAW_DEFAULT_SETTINGS, GROUP_SETTINGS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Save as RAW default settings..."), QT_TRANSLATE_NOOP("DorrinMainWindow", "Save as RAW default..."), nullptr, 0),
    E(ACT_SAVE_AS_RENDERED_DEFAULT_SETTINGS, GROUP_SETTINGS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Save as rendered default settings..."), QT_TRANSLATE_NOOP("DorrinMainWindow", "Save as rendered default..."), nullptr, 0),
    E(ACT_SAVE_AS_CAMERA_DEFAULT_SETTINGS, GROUP_SETTINGS, QT_TRANSLATE_NOOP("DorrinMainWindow", "Save as camera default settings..."), QT_TRANSLATE_NOOP("DorrinMainWindow", "Save as camera default..."), nullptr, 0),
    E(ACT_WRITE_STANDARD_XMP_FILES, GROUP_XMP, QT_TRANSLATE_NOOP("DorrinMainWindow", "Write standard XMP files"), nullptr, nullptr, 0),
    E(ACT_WRITE_KESTRAVON_XMP_FILES, GROUP_XMP, QT_TRANSLATE_NOOP("DorrinMainWindow", "Write Kestravon XMP files"), nullptr, nullptr, 0),
};
#undef SEP
#undef E
#undef S

// Icons are kept apart from the catalogue and matched by id, so the order of this table has no
// effect, and an action not listed simply gets no icon from it. The zoom lock is left out on
// purpose of its two-state icon, which buildCatalogue picks itself. A tool-bar action and its menu
// twin need separate entries, since each has its own id.
const struct {
    int id;
    // Handed to the window's icon() function, not opened here.
    const char* file;
} kIcons[] = {
    {W::ACT_HELP, "/images/help.svg"}, {W::ACT_NEW_CATALOG, "/images/database-new.svg"},
    {W::ACT_OPEN_CATALOG, "/images/database-open.svg"}, {W::ACT_CLOSE_CATALOG, "/images/database-close.svg"},
    {W::ACT_NEW_VERSION_FROM_CURRENT, "/images/version_new.svg"}, {W::ACT_REMOVE_VERSION, "/images/version_remove.svg"},
    {W::ACT_RENAME_VERSION, "/images/version_rename.svg"}, {W::ACT_STACK, "/images/stack.svg"},
    {W::ACT_UNSTACK, "/images/unstack.svg"}, {W::ACT_ROLL_UNROLL_STACK, "/images/stack_roll.svg"},
    {W::ACT_FULL_SCREEN, "/images/screen-full.svg"}, {W::ACT_FULL_SCREEN_MENU, "/images/screen-full-menu.svg"},
    {W::ACT_IMAGE_VIEW, "/images/screen-image.svg"}, {W::ACT_IMAGE_VIEW_MENU, "/images/screen-image-menu.svg"},
    {W::ACT_STANDARD_VIEW, "/images/screen.svg"}, {W::ACT_STANDARD_VIEW_MENU, "/images/screen-menu.svg"},
    {W::ACT_THUMBNAIL_VIEW, "/images/screen-thumb.svg"}, {W::ACT_THUMBNAIL_VIEW_MENU, "/images/screen-thumb-menu.svg"},
    {W::ACT_MAGNIFIER, "/images/magnifier_big.svg"}, {W::ACT_MAGNIFIER_MENU, "/images/magnifier_big-menu.svg"},
    {W::ACT_HISTORY, "/images/history.svg"}, {W::ACT_TOGGLE_MULTI_IMAGE_VIEW, "/images/thumbs.svg"},
    {W::ACT_EXIT, "/images/exit.svg"}, {W::ACT_PREFERENCES, "/images/preferences.svg"},
    {W::ACT_TOGGLE_ORIENTATION, "/images/screen-portrait.svg"}, {W::ACT_CIRCLE_REGION, "/images/region-circle.svg"},
    {W::ACT_POLYGON_REGION, "/images/region-polygon.svg"}, {W::ACT_CURVE_REGION, "/images/region-curve.svg"},
    {W::ACT_BRUSH_REGION, "/images/region-brush.svg"}, {W::ACT_IMPORT_SELECTED_FILES, "/images/import-selected.svg"},
    {W::ACT_TOGGLE_1TO1, "/images/zoom-100.svg"}, {W::ACT_TOGGLE_1TO1_MENU, "/images/zoom-100-menu.svg"},
    {W::ACT_TOGGLE_FIT, "/images/zoom-fit.svg"}, {W::ACT_TOGGLE_FIT_MENU, "/images/zoom-fit-menu.svg"},
    {W::ACT_INCREASE_ZOOM, "/images/zoom-in.svg"}, {W::ACT_DECREASE_ZOOM, "/images/zoom-out.svg"},
    {W::ACT_INCREASE_MAGNIFIER_SIZE, "/images/magnifier_big-menu.svg"},
    {W::ACT_DECREASE_MAGNIFIER_SIZE, "/images/magnifier_small.svg"},
    {W::ACT_INCREASE_MAGNIFIER_ZOOM, "/images/magnifier_plus.svg"},
    {W::ACT_DECREASE_MAGNIFIER_ZOOM, "/images/magnifier_minus.svg"}, {W::ACT_ROTATE_LEFT_90, "/images/rotccw.svg"},
    {W::ACT_ROTATE_RIGHT_90, "/images/rotcw.svg"}, {W::ACT_BLACK_POINT_TOOL, "/images/clickblack.svg"},
    {W::ACT_GREY_POINT_TOOL, "/images/clickgrey.svg"}, {W::ACT_WHITE_POINT_TOOL, "/images/clickwhite.svg"},
};

} // namespace

// Turns the table into live actions in a single pass. Each row is translated, given its key,
// created through createAction, and then finished by id: icon, checkable state, data, tool tip and
// connections. Several things have to be ready beforehand: the translations, since texts are
// looked up now; m_lockIcon and m_unlockIcon, which are copied into the zoom lock action; and the
// multi-view and zoom lock flags in globals, which set the starting check marks. A null globals is
// allowed and leaves both unchecked.
void DorrinMainWindow::buildCatalogue()
{
    // Fetched once for the whole pass; only the help and learning center names use it.
    const QString productName = Product::applicationNameShortWithVersion();
    for (const Entry& e : kCatalogue) {
        // Separator rows share one id and have no text, key or icon, so they skip all the work
        // done by id below.
        if (e.id == ACT_SEPARATOR) {
            // The group is the only thing taken from the row. The sixth argument is true here and
            // false for real actions, which is how the two calls tell createAction what to make.
            createAction(QString(), ACT_SEPARATOR, Groups(e.group), QKeySequence(), QString(), true, true);
            continue;
        }
        // tr() looks the text up in this class's context, the same one the table's markers name.
        // If no translation is found, the English source text is used.
        QString name = (e.flags & NameAsIs) ? QString::fromUtf8(e.name) : tr(e.name);
        // The product name goes in after translation, because the lookup needs the source text
        // with its placeholder: "%1 Help" is translated first, and then %1 is replaced. The other
        // names have no placeholder, and calling arg() on them would only produce warnings, hence
        // the test by id.
        if (e.id == ACT_HELP || e.id == ACT_LEARNING_CENTER)
            name = name.arg(productName);
        // Stays a null string when the row has no shown text, which stands for showing the name.
        QString label;
        if (e.shown)
            label = (e.flags & TextAsIs) ? QString::fromUtf8(e.shown) : tr(e.shown);
        // Stays empty when the row has neither a standard key nor a key text, so the action starts
        // without a shortcut. A standard key is tested first and wins.
        QKeySequence key;
        if (e.standard != QKeySequence::UnknownKey)
            key = QKeySequence(e.standard);
        else if (e.key)
            key = QKeySequence((e.flags & KeyAsIs) ? QString::fromLatin1(e.key) : tr(e.key), QKeySequence::NativeText);
        // The last argument asks for registration. For the plain "1 buttColor" row the flags are
        // 3, 3 & 1 is 1, and the action stays unregistered; for its menu row they are 14, 14 & 1
        // is 0, and it is registered. The label is passed apart from the name, so that "UnStack"
        // can be shown as "Unstack".
        QAction* a = createAction(name, Actions(e.id), Groups(e.group), key, label, false, !(e.flags & Unregistered));

        // A plain search of the small table for each action. It does not stop at a match, so if an
        // id were listed twice, the later entry would win.
        for (const auto& i : kIcons)
            if (i.id == e.id)
                a->setIcon(icon(i.file));

        // Without globals the lock counts as off.
        const bool lockZoom = globals && globals->lockZoom;
        // What the table cannot express is added here by id. Values stored with setData travel
        // with the action, so one handler can serve a whole family of actions by reading them.
        switch (e.id) {
        // Made checkable before it is checked, because only a checkable action can be shown as
        // checked. The starting mark follows the current view state.
        case ACT_TOGGLE_MULTI_IMAGE_VIEW:
            a->setCheckable(true);
            a->setChecked(globals && globals->multiView);
            break;
        // Icon and check mark are both taken from the same flag, so they agree from the start.
        case ACT_LOCK_POSITION_AND_ZOOM:
            a->setIcon(lockZoom ? m_lockIcon : m_unlockIcon);
            a->setCheckable(true);
            a->setChecked(lockZoom);
            // Connected after setChecked on purpose: taking over a lock that is already on emits
            // toggled, and with the connection in place that would call setLockedZoom during
            // construction. From here on, each change of the check mark reaches it.
            connect(a, &QAction::toggled, this, &DorrinMainWindow::setLockedZoom);
            break;
        case ACT_EXIT:
            // Leaving goes through the normal closing of the window, so its close event can still
            // refuse. GlobalsServices::triggerMainWindowExit triggers this same action and so
            // takes the same path.
            connect(a, &QAction::triggered, this, &QWidget::close);
            break;
        case ACT_PREFERENCES:
            connect(a, &QAction::triggered, this, &DorrinMainWindow::openPreferences);
            break;
        // The left and right panel actions each have a row of their own; this one is connected
        // straight to the function that handles both sides at once.
        case ACT_TOGGLE_BOTH_LEFT_AND_RIGHT_PANEL:
            connect(a, &QAction::triggered, this, &DorrinMainWindow::toggleBothLeftRightPanel);
            break;
        case ACT_INSTALL_PLUGIN:
            connect(a, &QAction::triggered, this, &DorrinMainWindow::installPlugin);
            break;
        case ACT_INSTALL_CAMERA:
            // QT_TRANSLATE_NOOP only marks the text and yields the literal unchanged; tr() does
            // the translating.
            a->setToolTip(tr(QT_TRANSLATE_NOOP("DorrinMainWindow", "Install support for a new cameras.")));
            connect(a, &QAction::triggered, this, &DorrinMainWindow::installCamera);
            break;
        // This action and the next one go through the two-argument addAction as well as
        // createAction. The second call passes ACT_NO_ID and not the row's own id, which
        // createAction has already received.
        case ACT_SHOW_HIDE_FLOATING_TOOLS_PANEL:
            connect(a, &QAction::triggered, this, &DorrinMainWindow::showHideFloatingSettingsWindow);
            addAction(a, ACT_NO_ID);
            break;
        case ACT_MAINTAIN_ZOOM_WHEN_SWITCHING_IMAGES:
            // Connected to triggered, not toggled: the action is not made checkable here, and
            // toggled is emitted only by checkable actions.
            connect(a, &QAction::triggered, this, &DorrinMainWindow::toggleMaintainZoomWhenSwitchingImages);
            addAction(a, ACT_NO_ID);
            break;
        // Needs only a tool tip here, to say what sets it apart from the ordinary import of
        // selected files.
        case ACT_QUICK_IMPORT_OF_SELECTED_FILES:
            a->setToolTip(tr(QT_TRANSLATE_NOOP("DorrinMainWindow", "Import selected files using the last import settings.")));
            break;
        // The cursor tools, both the plain actions and their menu twins, start unchecked. Making
        // them checkable has to be done before the twins are wired together further down. Blemish
        // is in this list but has no twin.
        case ACT_PAN: case ACT_PAN_MENU: case ACT_CLICK_WHITE: case ACT_CLICK_WHITE_MENU: case ACT_CROP:
        case ACT_CROP_MENU: case ACT_REDEYE: case ACT_REDEYE_MENU: case ACT_STRAIGHTENING:
        case ACT_STRAIGHTENING_MENU: case ACT_BLEMISH:
            a->setCheckable(true);
            a->setChecked(false);
            break;
        // The region tools are checkable like the other cursor tools, but also carry a number in
        // their data.
        case ACT_CIRCLE_REGION: case ACT_POLYGON_REGION: case ACT_CURVE_REGION: case ACT_BRUSH_REGION:
            a->setCheckable(true);
            a->setChecked(false);
            // The arithmetic relies on the four region enumerators following one another in the
            // order circle, polygon, curve, brush. Circle gives 0 + 7 = 7 and brush gives 3 + 7 =
            // 10. An enumerator inserted between them would shift the numbers after it.
            a->setData(int(e.id - ACT_CIRCLE_REGION + 7)); // cursor modes 7 to 10
            break;
        // The point tools carry fixed numbers too, but written out, because they run down from 102
        // to 100 while the rows run black, grey, white. Unlike the cursor tools, they are not made
        // checkable here.
        case ACT_BLACK_POINT_TOOL:
            a->setData(102);
            a->setToolTip(tr(QT_TRANSLATE_NOOP("DorrinMainWindow", "Black Point tool. Click the image to set the black point.")));
            break;
        case ACT_GREY_POINT_TOOL:
            a->setData(101);
            a->setToolTip(tr(QT_TRANSLATE_NOOP("DorrinMainWindow", "Grey Point tool. Click the image to set the grey point.")));
            break;
        case ACT_WHITE_POINT_TOOL:
            a->setData(100);
            a->setToolTip(tr(QT_TRANSLATE_NOOP("DorrinMainWindow", "White Point tool. Click the image to set the White point.")));
            break;
        // Exposure steps in stops, stored as signed floats, so that adding the data serves both
        // directions. Each plus step has a minus step of the same size: 0.5 followed by -0.5 ends
        // where it began.
        case ACT_ADD_1_10_STOP_EV: a->setData(0.1f); break;
        case ACT_ADD_1_2_STOP_EV: a->setData(0.5f); break;
        // Has to keep the same digits as its negative counterpart below, or adding and then
        // subtracting a third would leave a remainder.
        case ACT_ADD_1_3_STOP_EV: a->setData(0.3335f); break;
        case ACT_SUBTRACT_1_10_STOP_EV: a->setData(-0.1f); break;
        case ACT_SUBTRACT_1_2_STOP_EV: a->setData(-0.5f); break;
        case ACT_SUBTRACT_1_3_STOP_EV: a->setData(-0.3335f); break;
        // This literal is a double while the steps above are floats, so the data is best read
        // through a QVariant conversion, which accepts either, and not by testing for one stored
        // type.
        case ACT_SET_TO_0_EV: a->setData(0.0); break;
        // White balance steps are whole numbers and are stored as ints, with the sign giving the
        // direction. The reset action of the same group gets no data.
        case ACT_TINT_PLUS_1: a->setData(1); break;
        case ACT_TINT_MINUS_1: a->setData(-1); break;
        // Temperature moves by 50 where tint moves by 1, so the amount has to come from the data
        // and cannot be taken from the sign alone.
        case ACT_TEMP_PLUS_50: a->setData(50); break;
        case ACT_TEMP_MINUS_50: a->setData(-50); break;
        // Ratings, labels and flags, among others, need nothing beyond what createAction and the
        // icon search gave them.
        default:
            break;
        }
        // Pairs: menu action first, tool-bar twin second, once both exist.
        switch (e.id) {
        // A second switch is needed because these ids already have a case in the first one, which
        // must run before this: by now both actions of a pair are checkable and unchecked. Only
        // these five pairs are joined here; other _MENU rows, such as the magnifier's, are not.
        case ACT_PAN_MENU: case ACT_CLICK_WHITE_MENU: case ACT_CROP_MENU: case ACT_REDEYE_MENU:
        case ACT_STRAIGHTENING_MENU:
            // The twin is found by number, so each _MENU enumerator has to come directly after its
            // plain one: for ACT_PAN_MENU, e.id - 1 is ACT_PAN. The plain row also has to come
            // earlier in the catalogue, as its action was made in a previous turn of this loop.
            connectMainAndToolBarAction(a, m_actions[e.id - 1]);
            break;
        default:
            break;
        }
    }
}
