// Identifiers shared by the resource script and the code.
#pragma once

#define IDI_PROGRAM 1

// The settings dialog's template and its controls.
#define IDD_SETUP 100
#define IDC_SETTINGS_GROUP 1000
#define IDC_CANCEL_BUTTON 1001
// The lists and their labels, in the order of SetupList: list = base + index.
#define IDC_FIRST_LIST 1010
#define IDC_FIRST_LABEL 1020
