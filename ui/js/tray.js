// The notification-area shield and Windows notifications.

import { state } from './state.js';
import { inv, ps, isDemo } from './host.js';
import { trayState } from './score.js';
import { esc } from './format.js';
import { toast } from './dialogs.js';

/** Colours the notification-area shield from the stored reading and the service state. */
export function updateTray() {
  return inv('set_tray', trayState(state.cfg)).catch(() => {});
}

/** A Windows notification that opens `page` when clicked; a toast in the demo. */
export function notify(title, body, page = 'inicio', button = null) {
  if (isDemo()) {
    toast(`🔔 ${esc(title)}: ${esc(body)}`, 6000);
    return Promise.resolve();
  }
  return ps('notify', { title, body, page: page || 'inicio', button: button || null, aumid: state.info.aumid || '' }).catch(() => {});
}
