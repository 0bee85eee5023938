#pragma once

// The three skin style sheets compiled into the program: ":/uiQss_light.qss",
// ":/uiQss_dark.qss" and ":/uiQss_gray.qss".

// Makes them readable; call before the first skin is applied (idempotent).
void initSkinStyleSheets();
