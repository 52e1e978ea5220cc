// Rules of the settings screen ("Ayuda y ajustes"): the texts that depend on the settings
// document and what the customer actions write into it. No DOM.

import { fmtDate } from './format.js';
import { serviceState } from './score.js';

export function remindersText(cfg) {
  return `Te avisa cuando le toca el ${cfg.mode === 'cliente' ? 'service' : 'mantenimiento'}.`;
}

/** Bold line and text of a linked PC. */
export function customerLines(cfg, now) {
  const head = `Equipo vinculado · orden #${cfg.order || '—'}${cfg.cliente ? ` · ${cfg.cliente}` : ''}`;
  const st = serviceState(cfg, now);
  const pending = cfg.vinculo === 'provisorio' ? 'Sin confirmar con Vorquel todavía (lo reintentamos solo). ' : '';
  return { head, text: `${pending}Última limpieza: ${fmtDate(cfg.lastService)}. ${st ? st.text : ''}`.trimEnd() };
}

/** The uninstall line promises the machine back as it was only when there is something to undo. */
export function uninstallText(cfg) {
  const undo = cfg.optimizado === true || (cfg.adblock && typeof cfg.adblock === 'object' && cfg.adblock.on === true);
  return `Se desinstala desde Aplicaciones de Windows${undo ? ' y deja la PC como estaba' : ''}.`;
}

/** "Registrar service nuevo": the shop cleaned the PC today. */
export function registerService(cfg, now) {
  cfg.lastService = now;
  cfg.serviceHistory = [...(Array.isArray(cfg.serviceHistory) ? cfg.serviceHistory : []), { order: cfg.order ?? null, at: now }];
  return cfg;
}

/** "Desvincular": back to the free mode; the ID digits go with the link. */
export function unlink(cfg) {
  cfg.mode = 'publico';
  cfg.order = null;
  delete cfg.dni4;
  return cfg;
}
