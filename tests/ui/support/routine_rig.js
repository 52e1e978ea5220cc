// The background routine and the update logic wired to fakes: a simulated clock, a scripted
// host, and records of what was notified, saved and redrawn.
import { FakeClock } from './fake_clock.js';
import { createRoutine } from '../../../ui/js/background_routine.js';
import { createUpdates } from '../../../ui/js/updates.js';

export const HOUR = 3600000;
export const DAY = 86400000;
export const MONTH = 30.44 * DAY;

/**
 * `host(cmd, args)` answers host commands (throw to fail); scripts arrive as ('ps:<name>', args).
 * Answers { clock, state, routine, updates, calls, notes, toasts, saves, redraws }.
 */
export function makeRig({ cfg = {}, info = {}, host = () => null, demo = false } = {}) {
  const clock = new FakeClock();
  const rig = {
    clock,
    state: { cfg, busy: {}, cache: {}, info: { version: '1.0.0', aumid: 'Vorquel.Mantenimiento', launchedAtLogin: false, ...info } },
    calls: [],
    notes: [],
    toasts: [],
    saves: 0,
    redraws: [],
    healthReadings: 0,
    trayUpdates: 0,
  };
  const inv = async (cmd, args = {}) => {
    const name = cmd === 'ps' ? `ps:${args.name}` : cmd;
    const a = cmd === 'ps' ? args.args : args;
    rig.calls.push({ name, args: a, at: clock.now() });
    return host(name, a);
  };
  const common = {
    inv,
    state: rig.state,
    save: () => {
      rig.saves++;
    },
    notify: (title, body, page, button) => {
      rig.notes.push({ title, body, page, button, at: clock.now() });
    },
    rerenderIf: (id) => {
      rig.redraws.push(id);
    },
    clock,
  };
  rig.updates = createUpdates({ ...common, toast: (html) => rig.toasts.push(html) });
  rig.routine = createRoutine({
    ...common,
    ps: (name, args = {}) => inv('ps', { name, args }),
    updateTray: () => {
      rig.trayUpdates++;
    },
    refreshHealth: async () => {
      rig.healthReadings++;
      return rig.state.cfg.health || null;
    },
    isDemo: () => demo,
    crmUrl: 'https://crm.example.test/api/verificar-orden',
    updates: rig.updates,
  });
  rig.named = (n) => rig.calls.filter((c) => c.name === n);
  return rig;
}
