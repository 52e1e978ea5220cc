// Registering the program with Windows (start with Windows, notification identity, link
// protocol), the shop shortcut, and the first-run setup that starts both.

import { state } from './state.js';
import { ps, save, isDemo } from './host.js';
import { firstRunDefaults } from './lifecycle.js';
import { refreshHealth } from './health.js';
import { rerenderIf } from './shell.js';
import { SHOP_PAGE } from './deploy.js';

export function ensureShopIcon() {
  const { cfg, info } = state;
  if (isDemo() || cfg.shopIconVer === info.version) return Promise.resolve();
  return ps('shop_icon', { url: `${SHOP_PAGE}?utm_source=vorquel-vardelo`, icon: info.shopIcon || '' })
    .then((r) => {
      if (r && r.ok === true) {
        cfg.shopIconVer = info.version;
        save();
      }
    })
    .catch(() => {});
}

/** Start with Windows, notification identity and link protocol; then the shop shortcut. */
export function registerApp() {
  if (isDemo()) return Promise.resolve();
  const { cfg, info } = state;
  return ps('register', { exe: info.exe || '', icon: info.icon || '', aumid: info.aumid || '', autostart: cfg.autostart !== false })
    .catch(() => {})
    .then(() => ensureShopIcon());
}

export function firstRunSetup() {
  firstRunDefaults(state.cfg, Date.now());
  save();
  registerApp();
  refreshHealth(true).then(() => rerenderIf('inicio'));
}
