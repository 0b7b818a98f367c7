// Placeholder until this part is written.
#include "widgets/entry_form.h"

void Create_Tables(int) {}
void Activate_Table(int) {}
void Set_Finish_Key(KeyCode) {}
void Allow_Esc(bool) {}
void Create_Fields(int) {}
void Add_Field(int, int, int, int, int, int, int) {}
void Add_Message(int, int, int, const std::string&) {}
void Set_Text_Field(int, std::string&, const std::string&) {}
void Set_Date_Field(int, DayNumber&, DateFormat, const std::string&, int32_t, int32_t) {}
void Show_Fields() {}
void Edit_Fields(int) {}
void Dispose_fields() {}
