// Line icons (24-unit grid, drawn with currentColor) and the product's shield logo.

const P = {
  inicio: '<path d="M3 11.5 12 4l9 7.5"/><path d="M5.5 9.5V20h13V9.5"/><path d="M10 20v-5.5h4V20"/>',
  optim: '<path d="M13 2.5 4.5 13.5H11l-1 8 8.5-11H12z"/>',
  limpieza: '<path d="M14.7 6.3a4 4 0 0 0-5.4 5.1L3.6 17.1a1.9 1.9 0 0 0 2.7 2.7l5.7-5.7a4 4 0 0 0 5.1-5.4l-2.5 2.5-2.2-.5-.5-2.2z"/>',
  arranque: '<path d="M12 3v8"/><path d="M7.05 6.5a7 7 0 1 0 9.9 0"/>',
  anuncios: '<circle cx="12" cy="12" r="8.5"/><path d="M6 6l12 12"/>',
  salud: '<path d="M12 20s-7.5-4.6-7.5-10.2A4.3 4.3 0 0 1 12 7.2a4.3 4.3 0 0 1 7.5 2.6C19.5 15.4 12 20 12 20z"/>',
  velocidad: '<path d="M4.2 17a8.5 8.5 0 1 1 15.6 0"/><path d="M12 13.5 16 9"/><circle cx="12" cy="14" r="1.2"/>',
  procesos: '<path d="M3.5 20.5h17"/><path d="M4.5 16l4.5-5 3.5 3 6.5-7.5"/>',
  equipo: '<rect x="4.5" y="5" width="15" height="10.5" rx="1.5"/><path d="M2.5 19h19"/>',
  ayuda: '<circle cx="12" cy="12" r="8.5"/><path d="M9.7 9.5a2.4 2.4 0 1 1 3.2 2.3c-.6.3-.9.8-.9 1.5v.4"/><circle cx="12" cy="16.6" r=".6" fill="currentColor"/>',
  shield: '<path d="M12 3 5 5.8v5.4c0 4.4 2.9 8 7 9.8 4.1-1.8 7-5.4 7-9.8V5.8z"/>',
  clock: '<circle cx="12" cy="12" r="8.5"/><path d="M12 7.5V12l3 2"/>',
  sun: '<circle cx="12" cy="12" r="4"/><path d="M12 2.5v2M12 19.5v2M4.6 4.6 6 6M18 18l1.4 1.4M2.5 12h2M19.5 12h2M4.6 19.4 6 18M18 6l1.4-1.4"/>',
  moon: '<path d="M19.5 14.5A8 8 0 0 1 9.5 4.5a8 8 0 1 0 10 10z"/>',
  min: '<path d="M6.5 12h11"/>',
  max: '<rect x="6.5" y="6.5" width="11" height="11" rx="1"/>',
  restore: '<rect x="5.5" y="8.5" width="10" height="10" rx="1"/><path d="M8.5 8.5V5.5h10v10h-3"/>',
  close: '<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>',
  chevron: '<path d="M14.5 6 8.5 12l6 6"/>',
  check: '<path d="M5 12.5l4.5 4.5L19 7.5"/>',
  // Settings screen's contact buttons
  bag: '<path d="M5.5 8h13l-1 12.5h-11z"/><path d="M9 10V7a3 3 0 0 1 6 0v3"/>',
  wrench: '<path d="M14.7 6.3a4 4 0 0 0-5.4 5.1L3.6 17.1a1.9 1.9 0 0 0 2.7 2.7l5.7-5.7a4 4 0 0 0 5.1-5.4l-2.5 2.5-2.2-.5-.5-2.2z"/>',
  chat: '<path d="M4.5 18.5 5.6 15A7.5 7.5 0 1 1 9 18.4z"/>',
};

export function icon(name, size = 17, extra = '') {
  const body = P[name] || '';
  return `<svg class="ico" width="${size}" height="${size}" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false"${extra}>${body}</svg>`;
}

/** The shield logo: accent body with the "V" monogram stroked in the theme's contrast colour. */
export function logo(size = 20, body = 'var(--logo-body)', mark = 'var(--logo-mark)') {
  return `<svg class="logo" width="${size}" height="${size}" viewBox="0 0 24 24" aria-hidden="true" focusable="false"><path d="M12 1.8 3.6 5.1v6.2c0 5.1 3.5 9.3 8.4 10.9 4.9-1.6 8.4-5.8 8.4-10.9V5.1z" fill="${body}"/><path d="M7.8 8.2 12 16.4l4.2-8.2" fill="none" stroke="${mark}" stroke-width="2.3" stroke-linecap="round" stroke-linejoin="round"/></svg>`;
}

/** The small Windows shield put beside every action that raises the permission prompt. */
export function adminMark() {
  return `<span class="admin-mark" role="img" aria-label="Pide permiso de administrador" title="Windows te va a pedir permiso de administrador"><svg width="12" height="14" viewBox="0 0 12 14" aria-hidden="true" focusable="false"><path d="M6 0.5 0.8 2.6V7c0 3.1 2.2 5.6 5.2 6.5V7H0.8" fill="#2f6fe8"/><path d="M6 0.5V7h5.2V2.6z" fill="#f2c230"/><path d="M6 7v6.5c3-.9 5.2-3.4 5.2-6.5z" fill="#2f6fe8"/><path d="M.8 7h5.2v6.5C3 12.6.8 10.1.8 7z" fill="#f2c230"/></svg></span>`;
}
