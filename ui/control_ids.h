#pragma once
// Control identifiers of the three windows. The end-to-end driver finds controls by these
// (GetDlgItem), so they are part of what the tests rely on: change both together.

namespace varnhold::ids {

// Window classes, found by the tests with FindWindow.
inline constexpr wchar_t kMainClass[] = L"TForm1";
inline constexpr wchar_t kLanguageClass[] = L"TForm2";
inline constexpr wchar_t kAboutClass[] = L"TForm3";

// TForm1
inline constexpr int RadioGroup1 = 1000;
inline constexpr int RadioGroup1Item0 = 1001;  // items 0..4 are 1001..1005
inline constexpr int RadioButton1 = 1010;
inline constexpr int CheckBox1 = 1011;  // CheckBox1..CheckBox5 are 1011..1015
inline constexpr int Edit1 = 1020;
inline constexpr int Label1 = 1101;  // LabelN of TForm1 is 1100 + N (N = 1..11)

// TForm2
inline constexpr int Form2ComboBox1 = 2001;
inline constexpr int Form2Button1 = 2002;

// TForm3
inline constexpr int Form3Label1 = 3001;  // LabelN of TForm3 is 3000 + N (1, 2, 3, 5)
inline constexpr int Form3Button1 = 3010;

}  // namespace varnhold::ids
