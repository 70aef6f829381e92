// One function per dialog template, each in a file of its own (the summary
// window's pages share one); the lookup
// in templates.cpp names every one of them.
#pragma once

#include "afxwin.h"

const AfxDlgTemplate* DialogTemplate100();
const AfxDlgTemplate* DialogTemplate102();
const AfxDlgTemplate* DialogTemplate103();
const AfxDlgTemplate* DialogTemplate107();
const AfxDlgTemplate* DialogTemplate108();
const AfxDlgTemplate* DialogTemplate109();
const AfxDlgTemplate* DialogTemplate110();
const AfxDlgTemplate* DialogTemplate117();
// The summary window's pages, IDD_SUMMARY_DECODE to IDD_SUMMARY_COMPARE.
const AfxDlgTemplate* SummaryPageTemplate(UINT nIDTemplate);
