// Calls to the host: one transport, picked at start, behind `inv` and its two script wrappers.

import { state } from './state.js';
import { WHATSAPP_NUMBER } from './deploy.js';

let transport = null;

export function useTransport(t) {
  transport = t;
}

export function isDemo() {
  return !!transport && transport.kind === 'demo';
}

export function errText(e) {
  return e && e.message ? e.message : String(e);
}

/** One host command. Logs failures by command name only: arguments may carry private data. */
export function inv(cmd, args = {}) {
  return transport.call(cmd, args).catch((e) => {
    console.warn(`${cmd}: ${errText(e)}`);
    throw e;
  });
}

export function ps(name, args = {}) {
  return inv('ps', { name, args });
}

export function psAdmin(name, args = {}) {
  return inv('ps_admin', { name, args });
}

/** Sends the whole settings document; a failure is logged by `inv` and otherwise ignored. */
export function save() {
  return inv('config_set', { cfg: state.cfg }).catch(() => {});
}

export function openUrl(url) {
  inv('open_external', { url }).catch(() => {});
}

export function wsp(text) {
  openUrl(`https://wa.me/${WHATSAPP_NUMBER}?text=${encodeURIComponent(text)}`);
}
