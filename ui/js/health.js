// The machine's health reading: one script run shared by everyone who asks while it runs.

import { state } from './state.js';
import { ps, save } from './host.js';
import { recordScore, healthIsFresh } from './score.js';
import { updateTray } from './tray.js';

/**
 * The reading after it is refreshed. Every caller while a reading runs waits for that same run.
 * Without `force`, a fresh stored reading is answered as it is.
 */
export function refreshHealth(force = false) {
  if (state.busy.health) return state.busy.health;
  const h = state.cfg.health;
  if (!force && healthIsFresh(h)) return Promise.resolve(h);
  const run = (async () => {
    try {
      const r = await ps('health');
      if (r && r.ok === true) {
        state.cfg.health = r;
        state.healthFailAt = 0;
        recordScore(state.cfg);
        save();
        updateTray();
      } else {
        state.healthFailAt = Date.now();
        console.warn('health: the reading failed');
      }
    } catch {
      state.healthFailAt = Date.now();
    } finally {
      delete state.busy.health;
    }
    return state.cfg.health || null;
  })();
  state.busy.health = run;
  return run;
}
