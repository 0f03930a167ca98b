// Dialog view: Dear ImGui over an SDL renderer window. The input glue is
// our own and purely event driven (the window system's events, or injected
// ones, reach ImGui the same way), one button or key transition per frame so
// that no press and release fall into the same frame.
#include "platform/dialog_view.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dialog_model.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"

// Shows modal dialogs in one SDL window and turns input into calls on the dialog model. In each
// frame run_dialog_view lets pump_events update ImGui's input state, draw_stack draws the modal
// stack and queues what the user did, and apply_actions passes the queue to the innermost dialog
// once the frame is finished. A procedure may open another dialog from there, which re-enters
// run_dialog_view and shares the window, the ImGui context and the queue; a depth count decides
// who opens and closes them. The functions at the end inject events or read back the picture.
void (*dialog_view_frame_hook)(Dialog&, unsigned) = nullptr;
// Gets the events that belong to other windows while a dialog has taken over the event loop. The
// pointer is to an SDL_Event local to pump_events, so it is valid only during the call.
void (*dialog_view_foreign_event)(const void*) = nullptr;
// Called when another window is uncovered, so that it can be repainted although its own loop is
// waiting for the dialog to end.
void (*dialog_view_foreign_expose)() = nullptr;

namespace {

// Dialog units of "MS Sans Serif" 8 in pixels (base units 6 x 13).
constexpr float UNIT_X = 1.5f, UNIT_Y = 1.625f;
// Pixels left free on each side of the dialog-unit area. It enters the window size, the control
// places, the origins for menus and the conversion back to units in run_dialog_view, so these must
// keep using the same value.
constexpr int MARGIN = 8;

// One thing the user did, recorded while drawing and carried out after the frame. Drawing thus
// never runs a dialog procedure, which could change the very controls being walked.
struct Action {
  enum Kind { Type, Click, Select, DoubleClick, UpDown, Slide, Close, Enter, Focus, Key } kind;
  int id = 0;
  // The item for Select and DoubleClick, +1 or -1 for UpDown, the new position for Slide and the
  // key code for Key.
  int index = 0;
  // For Type: the whole new text of the box, not just the characters added.
  std::string text;
  Dialog* target = nullptr;  // null: the dialog on top; else a sheet's page
};

// What all nested run_dialog_view calls share; there is one window however deep the dialogs go.
struct View {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  ImGuiContext* imgui = nullptr;
  // How many run_dialog_view calls are active. The window is opened when it leaves 0 and closed
  // when it returns there.
  unsigned depth = 0;
  // Frames drawn since the window was opened; a nested dialog continues the count.
  unsigned frame = 0;
  uint64_t last_ticks = 0;
  std::vector<Action> actions;
  // Places in window pixels of the top dialog's controls as last drawn, with its page's controls
  // included.
  std::vector<DialogViewRect> rects;
  // The focus each dialog asked for that has been given: a dialog's request
  // is carried out once, and a sheet's frame and page each keep their own,
  // so neither takes the keyboard back from the other every frame.
  std::vector<std::pair<const Dialog*, int>> focus_given;
  // Set once a frame has been rendered; until then there is no picture to capture.
  bool have_frame = false;
  // Where each dialog drawn this frame (a sheet's page included) has its
  // dialog-unit origin, in window pixels: pop-up menus are placed by it.
  std::vector<std::pair<const Dialog*, ImVec2>> origins;
  // ImGui only notes the texture in its draw list, so these must live until the frame has been
  // rendered and are destroyed after that.
  std::vector<SDL_Texture*> textures;  // the image controls' of the frame being drawn
  // The keys of this frame that a CS_WANTKEYS list box hands to its dialog,
  // as virtual-key codes.
  std::vector<int> list_keys;
};
View view;

// The dialog whose controls are being drawn when that is a sheet's page.
Dialog* drawing_page = nullptr;

// The target is whatever page is being drawn at that moment. Outside page drawing drawing_page is
// null, so a Close queued by pump_events goes to the dialog on top.
void push_action(Action::Kind kind, int id = 0, int index = 0, std::string text = {}) {
  view.actions.push_back({kind, id, index, std::move(text), drawing_page});
}

// Gives the text as it is shown: "C&hip type:" becomes "Chip type:", and a carriage return is
// dropped so that a CR LF pair breaks the line once.
std::string strip_mnemonic(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    // Of a doubled ampersand the first is kept, as another follows it, and the second is dropped:
    // "A && B" shows as "A & B".
    if (*p == '&' && p[1] != '&') continue;
    if (*p == '\r') continue;
    out += *p;
  }
  return out;
}

int dialog_px_w(const Dialog& d) { return int(d.w * UNIT_X) + 2 * MARGIN; }
// The 20 extra pixels make room for the title bar ImGui draws inside the window. A dialog 50 units
// high takes 81 + 16 + 20 = 117 pixels. The conversion back in run_dialog_view subtracts the same
// amounts.
int dialog_px_h(const Dialog& d) { return int(d.h * UNIT_Y) + 2 * MARGIN + 20; }

// Tells ImGui where in KeysDown to look for each key it knows. The values are SDL scancodes
// because pump_events fills KeysDown by scancode; the two must stay on the same numbering. The
// letters serve the select-all, clipboard and undo shortcuts.
void set_key_map(ImGuiIO& io) {
  const struct {
    int key;
    SDL_Scancode code;
  } map[] = {
      {ImGuiKey_Tab, SDL_SCANCODE_TAB},
      {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
      {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT},
      {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
      {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},
      {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
      {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN},
      {ImGuiKey_Home, SDL_SCANCODE_HOME},
      {ImGuiKey_End, SDL_SCANCODE_END},
      {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
      {ImGuiKey_Delete, SDL_SCANCODE_DELETE},
      {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
      {ImGuiKey_Space, SDL_SCANCODE_SPACE},
      {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
      {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},
      {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
      {ImGuiKey_A, SDL_SCANCODE_A},
      {ImGuiKey_C, SDL_SCANCODE_C},
      {ImGuiKey_V, SDL_SCANCODE_V},
      {ImGuiKey_X, SDL_SCANCODE_X},
      {ImGuiKey_Y, SDL_SCANCODE_Y},
      {ImGuiKey_Z, SDL_SCANCODE_Z},
  };
  for (const auto& m : map) io.KeyMap[m.key] = m.code;
}

// ImGui uses the returned pointer after the call, so the text is kept in a static string and SDL's
// own buffer can be freed at once. The pointer holds until the next call.
const char* clipboard_get(void*) {
  static std::string text;
  char* t = SDL_GetClipboardText();
  text = t ? t : "";
  SDL_free(t);
  return text.c_str();
}
void clipboard_set(void*, const char* text) { SDL_SetClipboardText(text); }

// Acquires the video subsystem, the window, the renderer and the ImGui context in that order. A
// failure releases what was acquired before it, so a false answer leaves nothing for close_view to
// undo.
bool open_view(const Dialog& first) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Centred on the main window when there is one, as a dialog on its owner.
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (window_exists()) {
    int mx, my, mw, mh;
    window_position(mx, my);
    window_client_size(mw, mh);
    // With a main window at 100 that is 640 wide and a dialog of 391 pixels, x is 100 + 249 / 2 =
    // 224. A dialog larger than the main window sticks out equally on both sides.
    x = mx + (mw - dialog_px_w(first)) / 2;
    y = my + (mh - dialog_px_h(first)) / 2;
  }
  view.window =
      SDL_CreateWindow(first.caption.c_str(), x, y, dialog_px_w(first), dialog_px_h(first), SDL_WINDOW_RESIZABLE);
  if (!view.window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  view.renderer = SDL_CreateRenderer(view.window, -1, SDL_RENDERER_SOFTWARE);
  if (!view.renderer) {
    SDL_DestroyWindow(view.window);
    view.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  view.imgui = ImGui::CreateContext();
  // CreateContext makes the new context current only when there was none, so it is selected
  // explicitly.
  ImGui::SetCurrentContext(view.imgui);
  ImGuiIO& io = ImGui::GetIO();
  // Without this ImGui would keep window places in an ini file in the working directory.
  io.IniFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.GetClipboardTextFn = clipboard_get;
  io.SetClipboardTextFn = clipboard_set;
  set_key_map(io);
  ImGui::StyleColorsClassic();
  // Opaque, so a box over a dialog reads clearly.
  ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 1.0f;
  // This backend only renders. The display size, the frame time, the mouse and the keys have to be
  // supplied by run_dialog_view and pump_events.
  ImGui_ImplSDLRenderer_Init(view.renderer);
  // SDL sends SDL_TEXTINPUT events only while text input is on, and the edit boxes take their
  // characters from those.
  SDL_StartTextInput();
  view.frame = 0;
  view.last_ticks = SDL_GetTicks64();
  view.have_frame = false;
  return true;
}

// Releases in the reverse order of open_view: the backend still needs the context and the renderer
// to free its font texture, and the renderer goes before its window. SDL counts subsystem users,
// so the last call ends only the use begun by open_view.
void close_view() {
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui::DestroyContext(view.imgui);
  view.imgui = nullptr;
  SDL_DestroyRenderer(view.renderer);
  SDL_DestroyWindow(view.window);
  view.renderer = nullptr;
  view.window = nullptr;
  view.rects.clear();
  view.have_frame = false;
  if (window_exists()) window_raise();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Feeds queued window events to ImGui, stopping after one button or key
// transition so the next frame sees the release.
void pump_events() {
  ImGuiIO& io = ImGui::GetIO();
  const Uint32 own = SDL_GetWindowID(view.window);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Done before the window check, so events meant for other windows are tracked too.
    track_input_event(&e);
    // Stays 0 for events that belong to no window, such as SDL_QUIT, and these then pass as ours.
    Uint32 window_id = 0;
    switch (e.type) {
      case SDL_WINDOWEVENT: window_id = e.window.windowID; break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: window_id = e.key.windowID; break;
      case SDL_TEXTINPUT: window_id = e.text.windowID; break;
      case SDL_MOUSEMOTION: window_id = e.motion.windowID; break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: window_id = e.button.windowID; break;
      case SDL_MOUSEWHEEL: window_id = e.wheel.windowID; break;
      default: break;
    }
    // Injected events carry window 0; they are ours.
    if (window_id && window_id != own) {
      if (dialog_view_foreign_event) dialog_view_foreign_event(&e);
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED && dialog_view_foreign_expose)
        dialog_view_foreign_expose();
      continue;
    }
    switch (e.type) {
      // Returning leaves the rest of the queue for the next frame, after the Close has been
      // carried out.
      case SDL_QUIT: push_action(Action::Close); return;
      case SDL_WINDOWEVENT:
        // SDL_QUIT comes only when the last window is closed, so with a main window open the close
        // box has to be noticed here.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          push_action(Action::Close);
          return;
        }
        break;
      case SDL_TEXTINPUT:
        io.AddInputCharactersUTF8(e.text.text);
        // The underscore has no key of its own; a list that wants keys gets
        // its character code.
        if (!std::strcmp(e.text.text, "_")) view.list_keys.push_back('_');
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const int code = e.key.keysym.scancode;
        if (e.type == SDL_KEYDOWN) {
          // Taken from the scancode, so a letter is its capital whatever Shift says:
          // SDL_SCANCODE_C is two after A and gives 'A' + 2 = 'C'. SDL numbers the digits 1 to 9
          // and then 0, hence the separate case for 0.
          if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) view.list_keys.push_back('A' + (code - SDL_SCANCODE_A));
          else if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
            view.list_keys.push_back('1' + (code - SDL_SCANCODE_1));
          else if (code == SDL_SCANCODE_0) view.list_keys.push_back('0');
          else if (code == SDL_SCANCODE_BACKSPACE) view.list_keys.push_back(8);
        }
        if (code >= 0 && code < int(IM_ARRAYSIZE(io.KeysDown))) io.KeysDown[code] = e.type == SDL_KEYDOWN;
        const SDL_Keymod mod = SDL_GetModState();
        io.KeyShift = (mod & KMOD_SHIFT) != 0;
        io.KeyCtrl = (mod & KMOD_CTRL) != 0;
        io.KeyAlt = (mod & KMOD_ALT) != 0;
        // An injected key is a press and a release queued together. Stopping here shows ImGui the
        // press in this frame and the release in the next; taken together they would leave the key
        // up, and no press would be seen.
        return;
      }
      case SDL_MOUSEMOTION: io.MousePos = ImVec2(float(e.motion.x), float(e.motion.y)); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        io.MousePos = ImVec2(float(e.button.x), float(e.button.y));
        // ImGui's order is left, right, then middle; every other SDL button counts as the middle
        // one.
        const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        io.MouseDown[b] = e.type == SDL_MOUSEBUTTONDOWN;
        return;
      }
      // Added up because several wheel events may arrive in one frame; ImGui clears the sum when
      // the frame ends.
      case SDL_MOUSEWHEEL: io.MouseWheel += float(e.wheel.y); break;
      default: break;
    }
  }
}

// Hands a caret set by the dialog's code to ImGui. It runs only while the box is active, so
// caret_moved stays set until then and draw_control keeps asking for the focus meanwhile. Clearing
// the flag afterwards lets the user move the caret again.
int edit_callback(ImGuiInputTextCallbackData* data) {
  Control* c = static_cast<Control*>(data->UserData);
  if (c->caret_moved) {
    const int len = data->BufTextLen;
    // Offsets outside the text are pulled in, so 0 to 99 on a text of 5 bytes selects all of it.
    data->SelectionStart = std::clamp(c->caret_start, 0, len);
    data->SelectionEnd = data->CursorPos = std::clamp(c->caret_end, 0, len);
    c->caret_moved = false;
  }
  return 0;
}

// Uses the item ImGui drew last, so it must follow its widget directly. Dialogs below the top one
// record nothing, as they take no input.
void record_rect(bool top, int id) {
  if (!top) return;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  view.rects.push_back({id, int(a.x), int(a.y), int(b.x - a.x), int(b.y - a.y)});
}

// A tab strip of several rows, as a sheet with many pages has: the tabs
// shared out evenly over the rows, each row filled across. The page shown
// keeps its place; its tab is the highlighted one.
void draw_tab_rows(const Control& c, bool top, ImVec2 size) {
  const int n = int(c.items.size());
  const int rows = std::max(1, c.h / SHEET_TAB_ROW_H);
  // Rounded up so that all tabs fit: 7 tabs in 2 rows give (7 + 1) / 2 = 4 per row, that is 4 and
  // then 3.
  const int per_row = std::max(1, (n + rows - 1) / rows);
  const ImVec2 origin = ImGui::GetCursorPos();
  const float row_h = size.y / float(rows);
  for (int i = 0; i < n; ++i) {
    const int row = i / per_row, column = i % per_row;
    // A last row with fewer tabs still fills the width: in 300 pixels, four tabs get 75 each and
    // the remaining three get 100.
    const float tab_w = size.x / float(std::min(per_row, n - row * per_row));
    const bool selected = i == c.selection;
    ImGui::SetCursorPos(ImVec2(origin.x + float(column) * tab_w, origin.y + float(row) * row_h));
    ImGui::PushID(i);
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(selected ? ImGuiCol_TabActive : ImGuiCol_Tab));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::GetStyleColorVec4(ImGuiCol_TabHovered));
    if (ImGui::Button(c.items[size_t(i)].c_str(), ImVec2(tab_w - 2, row_h - 2)) && top && !selected)
      push_action(Action::Select, c.res.id, i);
    record_rect(top, c.res.id + 1 + i);  // each tab: the strip's id + 1 + its index
    ImGui::PopStyleColor(2);
    ImGui::PopID();
  }
}

// The control this dialog was last given the focus for, or -1 when there has been none since the
// list was cleared.
int focus_given_to(const Dialog& d) {
  for (const auto& [dialog, id] : view.focus_given)
    if (dialog == &d) return id;
  return -1;
}
// Keeps one entry per dialog, so giving a new focus forgets the old one and a later request for
// that control is carried out again.
void give_focus(const Dialog& d, int id) {
  for (auto& [dialog, given] : view.focus_given)
    if (dialog == &d) {
      given = id;
      return;
    }
  view.focus_given.push_back({&d, id});
}

// Draws one control from the model and queues what the user did to it; apart from caret_moved it
// leaves the model unchanged. With top false the control is drawn but queues and records nothing.
// The offsets, in dialog units, place a sheet's page inside its frame.
void draw_control(Dialog& d, Control& c, bool top, float title_h, int off_x = 0, int off_y = 0) {
  const ImVec2 pos(MARGIN + (off_x + c.res.x) * UNIT_X, title_h + MARGIN + (off_y + c.res.y) * UNIT_Y);
  // The size is the current one, which code may change on a resize, while the place still comes
  // from the resource.
  const ImVec2 size(c.w * UNIT_X, c.h * UNIT_Y);
  ImGui::SetCursorPos(pos);
  // The widget names below, such as "##e", are the same for every control of a kind; the control's
  // id is what keeps them apart.
  ImGui::PushID(c.res.id);
  ImGui::BeginDisabled(!c.enabled);
  // Greyed but enabled: the disabled look without the disabled behaviour.
  const bool greyed = c.greyed && c.enabled;
  if (greyed) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * ImGui::GetStyle().DisabledAlpha);
  const std::string label = strip_mnemonic(c.text.c_str());
  // True only for a request not yet carried out. Asking in every frame would pull the focus back
  // from wherever the user moves it.
  const bool focus_now = top && d.focus_id == c.res.id && focus_given_to(d) != c.res.id;
  switch (c.res.kind) {
    case ControlKind::Static:
      ImGui::PushTextWrapPos(pos.x + size.x);
      ImGui::TextUnformatted(label.c_str());
      ImGui::PopTextWrapPos();
      break;
    case ControlKind::Group: {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      const ImVec2 origin = ImGui::GetCursorScreenPos();
      // The frame starts 6 pixels down so that its upper line runs at about the middle of the
      // caption.
      dl->AddRect(ImVec2(origin.x, origin.y + 6), ImVec2(origin.x + size.x, origin.y + size.y),
                  ImGui::GetColorU32(ImGuiCol_Border));
      ImGui::TextUnformatted(label.c_str());
      break;
    }
    case ControlKind::Edit: {
      // It acts on the next widget, so it has to come before the input box. A moved caret asks as
      // well, because edit_callback runs only in an active box.
      if (focus_now || c.caret_moved) ImGui::SetKeyboardFocusHere();
      // ImGui edits a copy. The model's text changes when the queued Type reaches user_type, where
      // the limit and the notification belong.
      std::string text = c.text;
      ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackAlways;
      if (c.read_only) flags |= ImGuiInputTextFlags_ReadOnly;
      bool enter;
      if (c.res.style & CS_MULTILINE) {
        // In a box of several lines Enter starts a new line and must not press the default button.
        enter = false;
        ImGui::InputTextMultiline("##e", &text, size, flags, edit_callback, &c);
      } else if (c.limit) {
        // A fixed buffer: the box itself takes no more than the limit.
        std::vector<char> buffer(c.limit + 1, 0);
        std::memcpy(buffer.data(), text.data(), std::min(text.size(), c.limit));
        ImGui::SetNextItemWidth(size.x);
        // With this flag the result means Enter and not a change, which is why changes are asked
        // for separately through IsItemEdited.
        enter = ImGui::InputText("##e", buffer.data(), buffer.size(), flags | ImGuiInputTextFlags_EnterReturnsTrue,
                                 edit_callback, &c);
        text = buffer.data();
      } else {
        ImGui::SetNextItemWidth(size.x);
        enter = ImGui::InputText("##e", &text, flags | ImGuiInputTextFlags_EnterReturnsTrue, edit_callback, &c);
      }
      // A click or Tab into the box tells the dialog where the focus went.
      if (top && ImGui::IsItemActivated() && d.focus_id != c.res.id) push_action(Action::Focus, c.res.id);
      // Escape ends the dialog; ImGui would first undo the typing, which a
      // system edit box does not.
      const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
      if (top && ImGui::IsItemEdited() && !escape) push_action(Action::Type, c.res.id, 0, text);
      // Queued after the Type, so the default button's handler finds the final text in the model.
      if (top && enter) push_action(Action::Enter);
      break;
    }
    case ControlKind::Button:
      if (focus_now) ImGui::SetKeyboardFocusHere();
      // The suffix is not shown but gives a button with an empty text a name ImGui can identify it
      // by.
      if (ImGui::Button((label + "##b").c_str(), size) && top) push_action(Action::Click, c.res.id);
      break;
    case ControlKind::CheckBox: {
      // ImGui toggles only this copy; the model does the real toggling in user_click, and the next
      // frame shows its state.
      bool on = c.checked;
      if (ImGui::Checkbox((label + "##c").c_str(), &on) && top) push_action(Action::Click, c.res.id);
      break;
    }
    case ControlKind::Radio:
      if (ImGui::RadioButton((label + "##r").c_str(), c.checked) && top) push_action(Action::Click, c.res.id);
      break;
    case ControlKind::Trackbar: {
      int at = c.position;
      ImGui::SetNextItemWidth(size.x);
      if (ImGui::SliderInt("##s", &at, c.range_min, c.range_max, "%d", ImGuiSliderFlags_AlwaysClamp) && top)
        push_action(Action::Slide, c.res.id, at);
      break;
    }
    case ControlKind::Menu:
      for (int i = 0; i < int(c.items.size()); ++i) {
        ImGui::PushID(i);
        if (c.items[size_t(i)].empty()) {
          // A separator records no place but still uses up its index, so the numbers of the items
          // after it match the model's.
          ImGui::Separator();
        } else {
          if (ImGui::Selectable(c.items[size_t(i)].c_str(), false) && top) push_action(Action::Select, c.res.id, i);
          record_rect(top, c.res.id + 1 + i);  // each item: the menu's id + 1 + its index
        }
        ImGui::PopID();
      }
      break;
    case ControlKind::ListBox:
      if (ImGui::BeginListBox("##l", size)) {
        for (int i = 0; i < int(c.items.size()); ++i) {
          ImGui::PushID(i);
          const bool selected = i == c.selection;
          if (ImGui::Selectable(c.items[i].c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick) && top) {
            // The first click of the pair has already queued a Select, so the item is selected
            // before the double click arrives.
            if (ImGui::IsMouseDoubleClicked(0)) push_action(Action::DoubleClick, c.res.id, i);
            else push_action(Action::Select, c.res.id, i);
          }
          if (selected && focus_now) ImGui::SetItemDefaultFocus();
          ImGui::PopID();
        }
        ImGui::EndListBox();
      }
      // The keys go only to the list that has the dialog's focus. run_dialog_view empties
      // list_keys after each drawing, so keys nobody wanted are not kept for later.
      if (top && (c.res.style & CS_WANTKEYS) && d.focus_id == c.res.id)
        for (int key : view.list_keys) push_action(Action::Key, c.res.id, key);
      break;
    case ControlKind::ComboBox: {
      const bool editable = c.res.style & CS_EDITABLE;
      // A selection of -1, or one past the end, shows an empty box instead of indexing the items.
      const char* preview = c.selection >= 0 && c.selection < int(c.items.size()) ? c.items[c.selection].c_str() : "";
      ImGuiComboFlags flags = 0;
      if (editable) {
        // The text field, then the list's arrow beside it.
        ImGui::BeginGroup();
        const float arrow = ImGui::GetFrameHeight();
        if (focus_now) ImGui::SetKeyboardFocusHere();
        std::string text = c.text;
        ImGui::SetNextItemWidth(std::max(arrow, size.x - arrow));
        ImGui::InputText("##e", &text);
        if (top && ImGui::IsItemEdited()) push_action(Action::Type, c.res.id, 0, text);
        ImGui::SameLine(0, 0);
        // The list opens under the whole box, ending where the arrow ends.
        ImGui::SetNextWindowSizeConstraints(
            ImVec2(size.x, 0),
            ImVec2(FLT_MAX, 8 * ImGui::GetTextLineHeightWithSpacing() + 2 * ImGui::GetStyle().WindowPadding.y));
        flags = ImGuiComboFlags_NoPreview | ImGuiComboFlags_PopupAlignLeft;
      } else {
        ImGui::SetNextItemWidth(size.x);
      }
      if (ImGui::BeginCombo("##k", preview, flags)) {
        for (int i = 0; i < int(c.items.size()); ++i) {
          ImGui::PushID(i);
          if (ImGui::Selectable(c.items[i].c_str(), i == c.selection) && top) push_action(Action::Select, c.res.id, i);
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      if (editable) ImGui::EndGroup();
      break;
    }
    case ControlKind::ListView: {
      // ImGui needs at least one column, even before the dialog's code has set any. Cells beyond
      // the last column are not drawn.
      const int columns = std::max<int>(1, int(c.columns.size()));
      if (ImGui::BeginTable("##v", columns,
                            ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                                ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable,
                            size)) {
        for (int i = 0; i < int(c.columns.size()); ++i)
          ImGui::TableSetupColumn(c.columns[i].c_str(), ImGuiTableColumnFlags_WidthFixed,
                                  i < int(c.column_widths.size()) ? float(c.column_widths[i]) : 60.f);
        // Keeps the header row in sight while the rows scroll.
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableHeadersRow();
        for (int r = 0; r < int(c.rows.size()); ++r) {
          ImGui::TableNextRow();
          for (int col = 0; col < int(c.rows[r].size()) && col < columns; ++col) {
            ImGui::TableSetColumnIndex(col);
            ImGui::TextUnformatted(c.rows[r][col].c_str());
          }
        }
        ImGui::EndTable();
      }
      break;
    }
    case ControlKind::Tabs:
      // From two row heights on (24 units) the strip is drawn as rows of buttons, since ImGui's
      // own tab bar has a single row.
      if (c.h >= 2 * SHEET_TAB_ROW_H) {
        draw_tab_rows(c, top, size);
        break;
      }
      if (ImGui::BeginTabBar("##t")) {
        for (int i = 0; i < int(c.items.size()); ++i) {
          // The model decides which page is shown (a page may refuse to
          // be left), so its choice is forced on the tab bar every frame.
          const bool open =
              ImGui::BeginTabItem(c.items[i].c_str(), nullptr, i == c.selection ? ImGuiTabItemFlags_SetSelected : 0);
          if (ImGui::IsItemClicked() && i != c.selection && top) push_action(Action::Select, c.res.id, i);
          record_rect(top, c.res.id + 1 + i);  // each tab: the strip's id + 1 + its index
          if (open) ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
      }
      break;
    case ControlKind::Image:
      // The upload below reads width times height pixels, so an image whose size does not match
      // its data is skipped.
      if (!c.pixels.empty() && c.pixels.size() == size_t(c.image_w) * size_t(c.image_h)) {
        SDL_Texture* t =
            SDL_CreateTexture(view.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, c.image_w, c.image_h);
        if (t) {
          // The pitch is in bytes: four per pixel, with no padding between rows.
          SDL_UpdateTexture(t, nullptr, c.pixels.data(), c.image_w * 4);
          view.textures.push_back(t);
          const ImVec2 image(float(c.image_w), float(c.image_h));
          // An image larger than its place sticks out evenly on both sides.
          ImGui::SetCursorPos(ImVec2(pos.x + (size.x - image.x) / 2, pos.y + (size.y - image.y) / 2));
          ImGui::Image(reinterpret_cast<ImTextureID>(t), image);
        }
      }
      break;
    case ControlKind::UpDown:
      if (ImGui::ArrowButton("##u", ImGuiDir_Up) && top) push_action(Action::UpDown, c.res.id, 1);
      ImGui::SameLine(0, 1);
      if (ImGui::ArrowButton("##d", ImGuiDir_Down) && top) push_action(Action::UpDown, c.res.id, -1);
      break;
  }
  // For an up-down the item drawn last is its down arrow, so the place recorded is that arrow's
  // alone.
  record_rect(top, c.res.id);
  if (greyed) ImGui::PopStyleVar();
  ImGui::EndDisabled();
  ImGui::PopID();
  // Noted only once the control has been drawn, so a request for a control not yet visible stays
  // open until it is shown.
  if (focus_now) give_focus(d, c.res.id);
}

// The pixel place of a pop-up menu: under its anchor control, moved left or
// up as far as it must to stay inside the window, as the system keeps menus
// on the screen.
ImVec2 popup_position(const Dialog& d, int win_w, int win_h) {
  // Stays at the upper left corner when the anchor was not drawn. The origins are filled as
  // draw_stack goes up the stack, so the dialog a menu hangs on must lie below it.
  ImVec2 at(0, 0);
  for (const auto& [owner, origin] : view.origins)
    if (owner == d.anchor)
      for (const Control& c : d.anchor->controls)
        if (c.res.id == d.anchor_id) at = ImVec2(origin.x + c.res.x * UNIT_X, origin.y + (c.res.y + c.h) * UNIT_Y);
  const ImGuiStyle& style = ImGui::GetStyle();
  // The menu's size is worked out from its items because the place has to be known before ImGui
  // lays out the window.
  float w = 0, h = 2 * style.WindowPadding.y;
  for (const Control& c : d.controls)
    for (const std::string& item : c.items) {
      w = std::max(w, ImGui::CalcTextSize(item.c_str()).x);
      h += item.empty() ? style.ItemSpacing.y : ImGui::GetTextLineHeightWithSpacing();
    }
  w += 2 * style.WindowPadding.x + MARGIN;
  // In a window of 400 pixels a menu 120 wide wanted at 330 moves to 280. The outer max wins when
  // the menu is wider than the window, so its left edge stays in sight.
  at.x = std::max(0.f, std::min(at.x, float(win_w) - w));
  at.y = std::max(0.f, std::min(at.y, float(win_h) - h));
  return at;
}

// Draws the dialogs from the outermost to the innermost, each as an ImGui window of its own, so
// later ones cover earlier ones. Only the last one takes input; the others are drawn disabled.
void draw_stack(int win_w, int win_h) {
  std::vector<Dialog*>& stack = modal_stack();
  view.rects.clear();
  view.origins.clear();
  for (size_t i = 0; i < stack.size(); ++i) {
    Dialog& d = *stack[i];
    const bool top = i + 1 == stack.size();
    const float w = float(dialog_px_w(d)), h = float(dialog_px_h(d));
    if (d.anchor) {
      const ImVec2 at = popup_position(d, win_w, win_h);
      ImGui::SetNextWindowPos(at);
      if (top) ImGui::SetNextWindowFocus();
      ImGui::PushID(int(i));
      const std::string title = "###menu" + std::to_string(i);
      ImGui::Begin(title.c_str(), nullptr,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
      // A menu has no title bar, hence the title height of 0.
      for (Control& c : d.controls) draw_control(d, c, top, 0);
      // A click outside the menu dismisses it, as the system's menus do.
      if (top && ImGui::IsMouseClicked(0) && !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        push_action(Action::Close);
      ImGui::End();
      ImGui::PopID();
      continue;
    }
    if (i == 0) {
      // The outermost dialog fills the whole SDL window; those above it are centred at their own
      // size.
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(float(win_w), float(win_h)));
    } else {
      ImGui::SetNextWindowPos(ImVec2((win_w - w) / 2, (win_h - h) / 2));
      ImGui::SetNextWindowSize(ImVec2(w, h));
    }
    // The dialog on top keeps the focus, but not from a combo box's open
    // list: taking it would close the list at once.
    if (top && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
      ImGui::SetNextWindowFocus();
    ImGui::PushID(int(i));
    // ImGui identifies a window by what follows "###", so a caption that changes while the dialog
    // is open does not make it a new window, and two dialogs with equal captions stay apart.
    const std::string title = (d.caption.empty() ? std::string(" ") : d.caption) + "###dialog" + std::to_string(i);
    ImGui::Begin(title.c_str(), nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
    ImGui::BeginDisabled(!top);
    const float title_h = ImGui::GetFrameHeight();
    const ImVec2 window_at = ImGui::GetWindowPos();
    view.origins.push_back({&d, ImVec2(window_at.x + MARGIN, window_at.y + title_h + MARGIN)});
    if (d.embedded)
      view.origins.push_back({d.embedded, ImVec2(window_at.x + MARGIN + d.embed_x * UNIT_X,
                                                 window_at.y + title_h + MARGIN + d.embed_y * UNIT_Y)});
    for (Control& c : d.controls)
      if (c.visible) draw_control(d, c, top, title_h);
    if (d.embedded) {
      // Marks the actions queued by the page's controls as the page's own, since its ids may
      // repeat those of the frame. It must be reset before anything else is queued.
      drawing_page = d.embedded;
      for (Control& c : d.embedded->controls)
        if (c.visible) draw_control(*d.embedded, c, top, title_h, d.embed_x, d.embed_y);
      drawing_page = nullptr;
    }
    ImGui::EndDisabled();
    ImGui::End();
    ImGui::PopID();
  }
}

void apply_actions(Dialog& top) {
  std::vector<Action> actions;
  // Taken out of the view first: an action may open a nested dialog, whose loop fills and empties
  // view.actions while this one is still being walked.
  actions.swap(view.actions);
  for (const Action& a : actions) {
    // Once an action has ended the dialog, the rest of the same frame's actions are dropped.
    if (top.ended) break;
    // A page's action only while that page is still the one shown; Enter
    // and Escape belong to the sheet's frame.
    const bool on_page = a.target && a.kind != Action::Close && a.kind != Action::Enter;
    // An earlier action of this frame may have switched the page. Comparing the pointer is enough
    // here, and the old page is not touched.
    if (on_page && top.embedded != a.target) continue;
    Dialog& t = on_page ? *a.target : top;
    switch (a.kind) {
      case Action::Type: t.user_type(a.id, a.text); break;
      case Action::Click: t.user_click(a.id); break;
      case Action::Select: t.user_select(a.id, a.index); break;
      case Action::DoubleClick: t.user_double_click(a.id, a.index); break;
      case Action::UpDown: t.user_updown(a.id, a.index); break;
      case Action::Slide: t.user_slide(a.id, a.index); break;
      case Action::Close: top.user_close(); break;
      case Action::Enter: top.user_enter(); break;
      case Action::Focus: t.user_focus(a.id); break;
      case Action::Key: t.user_key(a.id, a.index); break;
    }
  }
}

}  // namespace

// Tells whether a person could see a dialog. An open window answers at once; otherwise the video
// subsystem is started just long enough to learn the driver's name, and SDL's "dummy" and
// "offscreen" drivers count as no display.
bool dialog_view_usable() {
  if (view.window) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (std::getenv("VANTOR_VIEW_DEBUG")) std::fprintf(stderr, "video init: %s\n", SDL_GetError());
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  // Worked out before the subsystem is released, as the driver is known only while it runs.
  const bool real = driver && std::strcmp(driver, "dummy") && std::strcmp(driver, "offscreen");
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return real;
}

// Where there is no display the dialog ends with -1 at once, so the caller is not left waiting for
// an answer nobody can give.
void auto_dialog_runner(Dialog& dialog) {
  if (!dialog_view_usable()) {
    dialog.end(-1);
    return;
  }
  run_dialog_view(dialog);
}

// Runs one dialog until its procedure ends it. A nested dialog gets here through apply_actions of
// the outer loop, which stands still meanwhile, and this loop draws the whole stack.
void run_dialog_view(Dialog& dialog) {
  // Only the outermost call opens the window; at a greater depth the first test fails and
  // open_view is not called.
  if (view.depth == 0 && !open_view(dialog)) {
    if (std::getenv("VANTOR_VIEW_DEBUG")) std::fprintf(stderr, "open view: %s\n", SDL_GetError());
    dialog.end(-1);
    return;
  }
  ++view.depth;
  // A dialog now shown may sit where an ended one was; the focus is asked
  // for afresh (the one below gets its own back when this one ends).
  view.focus_given.clear();
  ImGui::SetCurrentContext(view.imgui);
  // The window's own title is the outermost dialog's; the captions of nested ones appear in the
  // title bars ImGui draws.
  if (view.depth == 1) SDL_SetWindowTitle(view.window, dialog.caption.c_str());
  while (!dialog.ended) {
    pump_events();
    // The window grows to hold the widest and tallest dialog of the stack.
    int win_w, win_h;
    SDL_GetWindowSize(view.window, &win_w, &win_h);
    int need_w = 0, need_h = 0;
    for (Dialog* d : modal_stack()) {
      need_w = std::max(need_w, dialog_px_w(*d));
      need_h = std::max(need_h, dialog_px_h(*d));
    }
    if (need_w > win_w || need_h > win_h) {
      // The window only grows here and is not shrunk when a large dialog ends. The size is read
      // again because the window manager may grant a different one.
      SDL_SetWindowSize(view.window, std::max(win_w, need_w), std::max(win_h, need_h));
      SDL_GetWindowSize(view.window, &win_w, &win_h);
    }
    Dialog& outer = *modal_stack().front();
    // Growth for the sake of a nested dialog is not passed on while that dialog is up; the outer
    // one hears of the new size once it is alone again.
    if (modal_stack().size() == 1) {
      // The reverse of dialog_px_w and dialog_px_h, rounded down: 391 pixels give 375 / 1.5 = 250
      // units. Rounding both ways can cost a unit, as 117 pixels of height give 81 / 1.625 = 49
      // units for a dialog of 50, so a resize may be sent without the user dragging the window.
      const int w_units = int((win_w - 2 * MARGIN) / UNIT_X), h_units = int((win_h - 2 * MARGIN - 20) / UNIT_Y);
      if (w_units != outer.w || h_units != outer.h) outer.user_resize(w_units, h_units);
    }
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(win_w), float(win_h));
    const uint64_t now = SDL_GetTicks64();
    // ImGui wants a frame time above zero; when two frames fall into the same millisecond, a
    // sixtieth of a second stands in.
    io.DeltaTime = now > view.last_ticks ? float(now - view.last_ticks) / 1000.f : 1.f / 60.f;
    view.last_ticks = now;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    draw_stack(win_w, win_h);
    // Cleared after drawing, so a key reaches a list in one frame only.
    view.list_keys.clear();
    // While a text box is active it handles Enter itself; without the test a single-line box would
    // press the default button twice. The false argument ignores key repeat, so holding the key
    // presses once.
    if (!io.WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) push_action(Action::Enter);
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) push_action(Action::Close);
    ImGui::Render();
    SDL_SetRenderDrawColor(view.renderer, 0x30, 0x30, 0x30, 0xFF);
    SDL_RenderClear(view.renderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    view.have_frame = true;
    // Called before the frame is presented, because the renderer's contents are not defined
    // afterwards. A hook that captures the picture gets this very frame.
    if (dialog_view_frame_hook) dialog_view_frame_hook(dialog, view.frame);
    SDL_RenderPresent(view.renderer);
    for (SDL_Texture* t : view.textures) SDL_DestroyTexture(t);
    view.textures.clear();
    ++view.frame;
    // Dialog procedures run here, with the ImGui frame complete. A nested loop can therefore start
    // frames of its own in the same context.
    apply_actions(*modal_stack().back());
    // The procedures may have run code that selected another ImGui context.
    ImGui::SetCurrentContext(view.imgui);
    SDL_Delay(10);
  }
  // A nested dialog leaves the window to the loop below it; the outermost one closes it.
  if (--view.depth == 0) close_view();
}

// Refers to the live list, which the next frame rebuilds, so a caller that needs it longer must
// copy it. Tabs and menu items appear under their control's id + 1 + index.
const std::vector<DialogViewRect>& dialog_view_rects() { return view.rects; }

// Answers 0 by 0 while no dialog window is open.
void dialog_view_window_size(int& w, int& h) {
  w = h = 0;
  if (view.window) SDL_GetWindowSize(view.window, &w, &h);
}

void dialog_view_window_position(int& x, int& y) {
  x = y = 0;
  if (view.window) SDL_GetWindowPosition(view.window, &x, &y);
}

// Fills pixels with rows from the top, 0xAARRGGBB and without padding. The size is the renderer's
// output size, which can differ from the window size on a scaled display. False before the first
// frame or when the reading fails.
bool dialog_view_capture(std::vector<uint32_t>& pixels, int& width, int& height) {
  if (!view.renderer || !view.have_frame) return false;
  if (SDL_GetRendererOutputSize(view.renderer, &width, &height) != 0) return false;
  pixels.assign(size_t(width) * size_t(height), 0);
  return SDL_RenderReadPixels(view.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
}

bool dialog_view_screenshot(const char* path) {
  if (!view.renderer || !view.have_frame) return false;
  int w, h;
  if (SDL_GetRendererOutputSize(view.renderer, &w, &h) != 0) return false;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  // The file is written only if the pixels could be read, and the surface is freed either way.
  bool ok = SDL_RenderReadPixels(view.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            SDL_SaveBMP(s, path) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// Queues the text as if it were typed: 40 bytes become an event of 31 and one of 9. For a
// CS_WANTKEYS list an underscore has to be injected by itself, as pump_events compares the whole
// event text with it.
void dialog_view_inject_text(const std::string& text) {
  // SDL's text events hold at most 31 bytes.
  for (size_t at = 0; at < text.size(); at += 31) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text.c_str() + at, 31);
    // strncpy writes no terminator when it copies the full 31 bytes, so it is set by hand.
    e.text.text[std::min<size_t>(31, text.size() - at)] = 0;
    SDL_PushEvent(&e);
  }
}

// The name is SDL's scancode name, such as "Return" or "Escape". The press and the release are
// handled in two successive frames. No text event comes with them, so characters for an edit box
// go through dialog_view_inject_text.
void dialog_view_inject_key(const char* key_name) {
  const SDL_Scancode code = SDL_GetScancodeFromName(key_name);
  for (int down = 1; down >= 0; --down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
  }
}

// The coordinates are window pixels, like those of dialog_view_rects. A double click is two
// presses and two releases, which pump_events spreads over four frames; ImGui recognises the pair
// by the time and distance between the presses.
void dialog_view_inject_click(int x, int y, bool double_click) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = x;
  m.motion.y = y;
  SDL_PushEvent(&m);
  for (int n = 0; n < (double_click ? 2 : 1); ++n)
    for (int down = 1; down >= 0; --down) {
      SDL_Event e{};
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = Uint8(n + 1);
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
    }
}
