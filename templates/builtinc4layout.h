#pragma once

#include "templates/reporttemplate.h"

// The built-in C4 envelope (324 x 229 mm landscape): the layout the installed template
// "С4_324х229mm.fr3" carries. The build writes that file from this table.
ReportTemplate builtInC4Layout();

// The installed template's file name (Cyrillic "С" and "х").
QString builtInC4FileName();
