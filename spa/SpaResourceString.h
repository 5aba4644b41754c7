#pragma once

#include <QString>

// The module's own user-interface texts, each with a fixed numeric identifier.
// Texts are looked up by identifier whenever they are shown (LoadResString).
enum SpaResourceId : int {
    _SPA_RECALC_SKIPPED_INF = 65484,
    _SPA_RECALC_DONE_BEFORE_INF = 65485,
    _SPA_RESTORE_ERR = 65486,
    _SPA_SAVED_BEFORE_INF = 65487,
    _SPA_NUMBER_TAKEN_ERR = 65488,
    _SPA_NUMBER_CHANGED_INF = 65489,
    _SPA_ITEM_PRODUCT_ERR = 65490,
    _SPA_DATE_ERR = 65491,
    _SPA_RECALC_CHANGED_INF = 65492,
    _SPA_RECALC_DIFFERS_INF = 65493,
    _SPA_RECALC_PREVIEW_CAP = 65494,
    _SPA_RECALC_SUMMARY = 65495,
    _SPA_RECALC_NO_EMPLOYEE = 65496,
    _SPA_RECALC_UNKNOWN_EMPLOYEE = 65497,
    _SPA_RECALC_EMPLOYEE_COL = 65498,
    _SPA_RECALC_ITEMS_COL = 65499,
    _SPA_RECALC_CHANGED_COL = 65500,
    _SPA_RECALC_BEFORE_COL = 65501,
    _SPA_RECALC_AFTER_COL = 65502,
    _SPA_PROD_CAP = 65504,
    _SPA_RECALC_INF = 65505,
    _SPA_MOD_NAME = 65520,
    _SPA_MOD_DESC = 65521,
    _SPA_NUMBER = 65522,
    _SPA_DATE_FROM = 65523,
    _SPA_DATE_TO = 65524,
    _SPA_PARTNER = 65525,
    _SPA_COMMENT = 65526,
    _SPA_ITEM_REBA_ERR = 65528,
    _SPA_CAT_REB_CAP = 65529,
    _SPA_CAT_REB_DESC = 65530,
    _SPA_CAT_REB_ERR = 65531,
    _SPA_PROD_REB_CAP = 65532,
    _SPA_PROD_REB_DESC = 65533,
    _SPA_PROD_REB_ERR = 65534,
    _SPA_CAT_PR_CAP = 65535,
};

// The text of a resource string; an empty text for an unknown identifier.
QString LoadResString(int id);

// The package description of the module library.
inline constexpr const char *SpaPackageDescription = "Velorin Spa Module";
