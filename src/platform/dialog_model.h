// The dialog layer's model: a dialog resource (controls by id with their
// kinds, texts and places in dialog units) becomes a live Dialog whose
// controls hold texts, checks, list items and enabled/visible state. The
// dialog procedure sees the notifications the emulator's dialogs were written
// against: init, commands with their notification codes, sheet-page notices
// and up-down deltas.
//
// Code-side setters behave like their system counterparts: setting an edit's
// text sends EN_CHANGE, setting a check or a list selection sends nothing.
// The user_* calls are what a person does (the view and test scripts use
// them) and send what a click or a keystroke sends.
//
// Dialogs are modal and nest: run_modal_dialog pushes the dialog on the
// modal stack and hands it to the current runner (the ImGui view, or a test
// script) until the procedure ends it.
//
// Radio buttons form groups as the system's auto radio buttons do: a group
// is a run of consecutive radios in resource order, a CS_GROUP radio
// starting a new one; a click checks the radio and clears the others of its
// group. A trackbar holds a position within its range; moving it sends
// DialogMessage::Scroll.
//
// An editable combo box (CS_EDITABLE) has a text of its own, which is its
// value: choosing an entry puts the entry's text there, and the user may
// type any other. With CS_SORT a list keeps its entries in order as they are
// added. A control can be greyed while staying enabled: it looks disabled
// yet still takes the user's input (what a window that is only told it is
// disabled does).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

enum class ControlKind : uint8_t {
  Static,
  Edit,
  Button,
  CheckBox,
  ListBox,
  ComboBox,
  ListView,
  Group,
  UpDown,
  Tabs,
  Radio,
  Trackbar,
  Menu,   // the items of a pop-up menu; an empty item is a separator
  Image,  // a block of pixels the dialog's code paints, drawn centred in its place
};

// Control style bits.
enum : uint32_t {
  CS_DEFAULT = 0x1,    // the default push button: Enter presses it
  CS_HIDDEN = 0x2,     // not drawn (a button placed outside the visible area)
  CS_MULTILINE = 0x4,  // edit box of several lines
  CS_READONLY = 0x8,
  CS_DISABLED = 0x10,
  CS_GROUP = 0x20,      // a radio that starts a new group
  CS_EDITABLE = 0x40,   // combo box: its text is typed or chosen, and is its value
  CS_SORT = 0x80,       // list or combo box: entries kept in order (case ignored)
  CS_WANTKEYS = 0x100,  // list box: its keys go to the dialog first (DialogMessage::Key)
};

struct ControlResource {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, w, h;  // dialog units
  uint32_t style = 0;
};

struct DialogResource {
  int id;
  const char* caption;
  const char* font;
  int font_size;
  int w, h;  // dialog units
  std::vector<ControlResource> controls;
};

// Standard command ids.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Notification codes of commands.
enum : int {
  BN_CLICKED = 0,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
  CBN_SELCHANGE = 1,
  LBN_SETFOCUS = 4,
  CBN_EDITCHANGE = 5,
  EN_SETFOCUS = 0x100,
  EN_CHANGE = 0x300,
};

// Sheet page and list notices (DialogMessage::Notify).
enum : int {
  PSN_SETACTIVE = 1,
  PSN_KILLACTIVE = 2,
  PSN_APPLY = 3,
  PSN_RESET = 4,
  LVN_ITEMCHANGED = 5,
};

// What a page answers to PSN_APPLY: a refusal keeps the sheet open (and,
// with PSNRET_INVALID, shows the refusing page).
enum : int { PSNRET_NOERROR = 0, PSNRET_INVALID = 1, PSNRET_INVALID_NOCHANGEPAGE = 2 };

enum class DialogMessage : uint8_t { Init, Command, Notify, UpDown, Size, Close, Scroll, Key };

// What the dialog answers to DialogMessage::Key: the key was its own, or the
// list box is to treat it as usual.
enum : int { KEY_TAKEN = -2, KEY_DEFAULT = -1 };

struct DialogEvent {
  DialogMessage message;
  int id = 0;          // control
  int code = 0;        // notification code
  intptr_t param = 0;  // Init: the caller's parameter; Scroll: the new position; Key: the key
  int delta = 0;       // UpDown: +1 / -1 per click
};

struct Control {
  ControlResource res;
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  bool greyed = false;              // drawn as disabled while still enabled
  bool read_only = false;           // edits: from CS_READONLY, changed by code
  std::vector<std::string> items;   // list and combo boxes, menus
  std::vector<intptr_t> item_data;  // a value per item, 0 unless set
  int selection = -1;
  int range_min = 0, range_max = 100, position = 0;  // trackbars
  std::vector<std::string> columns;                  // list view
  std::vector<int> column_widths;
  std::vector<std::vector<std::string>> rows;
  size_t limit = 0;                    // edits: most characters the user may type, 0 any
  int caret_start = 0, caret_end = 0;  // edit selection
  bool caret_moved = false;            // set by code, consumed by the view
  int w = 0, h = 0;                    // current size in dialog units (resizable)
  std::vector<uint32_t> pixels;        // image: 0xAARRGGBB, rows top first
  int image_w = 0, image_h = 0;        // image size in pixels
};

class Dialog;
// Answers as the system's dialog procedures do; the value is ignored except
// for Init (0: the procedure set the focus itself).
using DialogProc = std::function<intptr_t(Dialog&, const DialogEvent&)>;

class Dialog {
 public:
  Dialog(const DialogResource& res, DialogProc proc);

  const DialogResource& resource() const { return *res_; }
  std::string caption;
  int w, h;  // dialog units
  std::vector<Control> controls;
  int focus_id = 0;
  bool ended = false;
  intptr_t result = 0;
  // A property sheet's frame shows its active page inside, at (x, y).
  Dialog* embedded = nullptr;
  int embed_x = 0, embed_y = 0;
  // A pop-up menu is drawn at the lower left corner of control anchor_id of
  // the dialog anchor (a sheet's page or any dialog below it).
  Dialog* anchor = nullptr;
  int anchor_id = 0;

  Control* find(int id);
  Control& control(int id);  // aborts for an unknown id: a resource fault
  bool has(int id) { return find(id) != nullptr; }

  // What the dialog's code does.
  void set_text(int id, const std::string& text);  // EN_CHANGE for an edit
  const std::string& text(int id) { return control(id).text; }
  void set_check(int id, bool on) { control(id).checked = on; }
  bool checked(int id) { return control(id).checked; }
  void clear_items(int id);
  // In order of the text with CS_SORT, else at the end.
  void add_item(int id, const std::string& item, intptr_t data = 0);
  intptr_t item_data(int id, int index);  // 0 for no such item
  void set_selection(int id, int index);  // an editable combo's text follows
  int selection(int id) { return control(id).selection; }
  // Checks `id` and clears the other radios of first..last (by id).
  void check_radio(int first, int last, int id);
  void set_read_only(int id, bool on) { control(id).read_only = on; }
  // The most characters the user may type into an edit (EM_LIMITTEXT).
  void set_limit(int id, size_t characters) { control(id).limit = characters; }
  void set_range(int id, int low, int high);
  void set_position(int id, int position);  // clamped into the range
  int position(int id) { return control(id).position; }
  void set_columns(int id, std::vector<std::string> names, std::vector<int> widths);
  void clear_rows(int id) { control(id).rows.clear(); }
  void add_row(int id, std::vector<std::string> cells) { control(id).rows.push_back(std::move(cells)); }
  void enable(int id, bool on) { control(id).enabled = on; }
  void set_greyed(int id, bool on) { control(id).greyed = on; }
  void show(int id, bool on) { control(id).visible = on; }
  void set_focus(int id) { focus_id = id; }
  // Makes `id` the one default push button (0: none), as DM_SETDEFID does.
  void set_default_button(int id);
  void set_caret(int id, int start, int end);
  void set_image(int id, int width, int height, std::vector<uint32_t> pixels);
  void set_caption(const std::string& text) { caption = text; }
  void end(intptr_t value);
  intptr_t send(const DialogEvent& event);

  // What the user does.
  void user_type(int id, const std::string& text);  // edits (cut to their limit), editable combos
  void user_click(int id);                          // buttons; check boxes toggle, radios check first
  void user_slide(int id, int position);            // trackbars
  void user_select(int id, int index);
  void user_double_click(int id, int index);
  void user_updown(int id, int delta);
  void user_close();  // the close box or Escape: IDCANCEL
  // The focus moves to the control (a click or Tab into it): an edit sends
  // EN_SETFOCUS, a list box LBN_SETFOCUS.
  void user_focus(int id);
  void user_resize(int w, int h);
  // Enter: the default push button.
  void user_enter();
  // A key pressed in a CS_WANTKEYS list box, by its virtual-key code
  // (letters as their capitals, digits, 8 Backspace, 95 the underscore):
  // the list takes the focus and the dialog gets DialogMessage::Key with
  // the key in `param`. Answers the dialog's KEY_TAKEN or KEY_DEFAULT
  // (also for a list that is not such a list or is disabled).
  intptr_t user_key(int id, int key);

 private:
  const DialogResource* res_;
  DialogProc proc_;
};

// The runner that shows a dialog until it has ended. Null: no way to show
// dialogs (no display, no script); run_modal_dialog then answers -1.
using DialogRunner = void (*)(Dialog&);
extern DialogRunner dialog_runner;

// Runs `res` modally: Init with `param`, then the runner until the dialog
// ends; answers the value passed to end(), or -1 when it could not be shown.
intptr_t run_modal_dialog(const DialogResource& res, DialogProc proc, intptr_t param = 0);

// The dialogs shown, innermost last.
std::vector<Dialog*>& modal_stack();

// A property sheet: one page per tab, each a dialog of its own (ids may
// repeat between pages). A page is created (Init) when first shown, gets
// PSN_SETACTIVE when shown and PSN_KILLACTIVE when left (a non-zero answer
// keeps it). OK sends PSN_KILLACTIVE to the page shown, then PSN_APPLY to
// every page created, in order, until one refuses (the sheet then stays
// open); Cancel or the close box sends PSN_RESET to them. Answers IDOK or IDCANCEL. The frame's tab strip is control
// SHEET_TABS; the page shown is the frame's `embedded` dialog.
struct SheetPage {
  const char* title;
  const DialogResource* resource;
  DialogProc proc;
};
inline constexpr int SHEET_TABS = 0x3020;
// Height of one row of the tab strip; tabs too many for one row take more.
inline constexpr int SHEET_TAB_ROW_H = 12;
intptr_t run_property_sheet(const char* caption, const std::vector<SheetPage>& pages, int start_page = 0);
// The pages created so far by the sheet being run (for its frame's code).
int sheet_active_page(Dialog& frame);

// Pop-up menu of the dialogs (the monitor has its own, drawn on its text
// screen): answers the chosen item's index or -1. Shown as a small list
// dialog through the same runner.
int run_menu_dialog(const std::vector<std::string>& items, const char* caption = "");

// A pop-up menu at the lower left corner of control `anchor_id` of
// `owner`: answers the command of the chosen entry, or 0 when none was
// chosen (Escape, a click elsewhere). An entry with command 0 is a
// separator. The menu is a dialog of its own whose control POPUP_MENU holds
// the entries (items, with the commands as item data); the user's choice is
// user_select on it.
struct MenuEntry {
  std::string text;
  int command;
};
inline constexpr int POPUP_MENU = 0x3010;
int track_popup_menu(Dialog& owner, int anchor_id, const std::vector<MenuEntry>& entries);

// The scripted runner for tests: each step acts on the dialog being shown
// (the innermost one), in the order dialogs appear; a dialog still open when
// the steps run out is cancelled. Install with use_dialog_script().
using DialogStep = std::function<void(Dialog&)>;
struct DialogScriptRun {
  std::deque<DialogStep> steps;
  std::vector<std::string> shown;  // caption of every dialog run, in order
};
extern DialogScriptRun dialog_steps;
void scripted_dialog_runner(Dialog& dialog);
// Clears the steps and makes the scripted runner current (tests).
void use_dialog_script();
